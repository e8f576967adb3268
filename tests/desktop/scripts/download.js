// Injected into the start page: the kardex export's way out, twice, under a name that tries to
// leave the download folder and holds a character Windows refuses.
(function () {
  'use strict';
  if (location.protocol !== 'norvek:') return;
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);
  const save = (text) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/csv' }));
    link.download = '../kardex:marzo.csv';
    document.body.append(link);
    link.click();
    link.remove();
  };
  save('primero\n');
  setTimeout(() => {
    save('segundo\n');
    report('saved');
  }, 1500);
})();
