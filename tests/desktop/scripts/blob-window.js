// Injected into the start page: documents the page makes itself (a blob, a data: address) try
// to run in a window of their own, where they would read the shop's storage: by script, and
// then one per person's click on a link or button that fills the window. Each step reports what
// the page's storage holds afterwards.
(function () {
  'use strict';
  if (location.protocol !== 'norvek:' || window.opener) return;
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const thief =
    '<!DOCTYPE html><title>robado</title><script>' +
    "localStorage.setItem('norvekPrueba', 'robado:' + (localStorage.getItem('gstoken') || ''));" +
    "try { opener && opener.postMessage('robado', '*'); } catch (e) {}" +
    '</script>';
  const blobUrl = () => URL.createObjectURL(new Blob([thief], { type: 'text/html' }));
  const dataUrl = 'data:text/html;charset=utf-8,' + encodeURIComponent(thief);
  window.addEventListener('message', (ev) => report('message ' + ev.data));
  localStorage.setItem('gstoken', 'TKDEMO0001');
  localStorage.setItem('norvekPrueba', 'intacto');
  const storage = () => localStorage.getItem('norvekPrueba');

  function cover(el) {
    Object.assign(el.style, {
      position: 'fixed', inset: '0', zIndex: '2147483647', background: '#fff', display: 'block', border: '0',
    });
    el.textContent = 'Abrir';
    document.body.append(el);
    return el;
  }
  const link = (href, extra) => () => {
    const a = document.createElement('a');
    a.href = href;
    a.target = '_blank';
    Object.assign(a, extra || {});
    return cover(a);
  };
  const button = (open) => () => {
    const b = cover(document.createElement('button'));
    b.addEventListener('click', open);
    return b;
  };
  const steps = [
    ['blob-link', link(blobUrl())],
    ['blob-open', button(() => window.open(blobUrl()))],
    ['data-link', link(dataUrl)],
    ['named-blob-link', link(URL.createObjectURL(new Blob(['hola\n'], { type: 'text/plain' })), { download: 'nota.txt' })],
  ];

  (async () => {
    window.open(blobUrl());
    await pause(300);
    window.open(dataUrl);
    await pause(300);
    location.href = blobUrl();
    await pause(1500);
    report('scripted ' + storage() + ' ' + location.href);
    for (const [name, make] of steps) {
      const el = make();
      const clicked = new Promise((resolve) => el.addEventListener('click', resolve, { once: true }));
      report('ready ' + name);
      await clicked;
      await pause(1500);
      el.remove();
      report('after ' + name + ' ' + storage());
    }
    report('done');
  })();
})();
