// Injected into the start page: scripts try every way out of the window with no click (other
// schemes, a web window, a page move, a form post), then a WhatsApp link waits for a real one.
(function () {
  'use strict';
  if (location.protocol !== 'norvek:') return;
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);
  const outside = 'http://127.0.0.1:__PORT__';
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  (async () => {
    window.open('smb://x/compartido');
    await pause(300);
    window.open('x-inventado://abrir');
    await pause(300);
    window.open(outside + '/ventana');
    await pause(300);
    // A scripted click is no person's click.
    const mail = document.createElement('a');
    mail.href = 'mailto:ventas@example.com';
    document.body.append(mail);
    mail.click();
    await pause(300);
    const form = document.createElement('form');
    form.method = 'post';
    form.action = outside + '/formulario';
    const field = document.createElement('input');
    field.name = 'clave';
    field.value = 'secreta';
    form.append(field);
    document.body.append(form);
    form.submit();
    await pause(700);
    location.href = outside + '/pagina';
    await pause(1500);
    report('still ' + location.href);

    const link = document.createElement('a');
    link.href = 'https://wa.me/51987654321?text=Hola';
    link.target = '_blank';
    link.rel = 'noopener noreferrer';
    link.textContent = 'Escribir por WhatsApp';
    Object.assign(link.style, {
      position: 'fixed', inset: '0', zIndex: '2147483647', background: '#fff', display: 'block',
    });
    document.body.append(link);
    report('ready');
  })();
})();
