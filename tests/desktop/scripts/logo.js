// Injected into the start page: the ticket logo's way in. A file the person picks is read with
// FileReader and drawn; a blob the page makes is read back through its blob: address.
(function () {
  'use strict';
  if (location.protocol !== 'norvek:') return;
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);
  const readAsDataUrl = (blob) => new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
  const draw = (src) => new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
    image.onerror = () => reject(new Error('image not drawn'));
    image.src = src;
  });
  const failure = (error) => `error ${error && error.name}: ${error && error.message}`;

  (async () => {
    try {
      const made = new Blob([new Uint8Array([0x4e, 0x6f, 0x72, 0x76, 0x65, 0x6b])], { type: 'text/plain' });
      const address = URL.createObjectURL(made);
      const back = await (await fetch(address)).text();
      URL.revokeObjectURL(address);
      report(`blob ${back} ${(await readAsDataUrl(made)).slice(0, 22)}`);
    } catch (error) {
      report('blob ' + failure(error));
    }

    const input = document.createElement('input');
    input.type = 'file';
    input.accept = 'image/png,image/jpeg';
    Object.assign(input.style, {
      position: 'fixed', inset: '0', width: '100vw', height: '100vh', zIndex: '2147483647',
    });
    input.addEventListener('change', async () => {
      const file = input.files[0];
      try {
        const url = await readAsDataUrl(file);
        report(`logo ${file.name} ${file.size} ${await draw(url)} ${url.slice(0, 22)}`);
      } catch (error) {
        report('logo ' + failure(error));
      }
    });
    document.body.append(input);
    report('ready');
  })();
})();
