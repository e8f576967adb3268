// Injected into every window's page: the first window stores a value, later ones report it.
(function () {
  'use strict';
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);
  const key = 'norvekPruebaEscritorio';
  const found = localStorage.getItem(key);
  if (found) {
    report('found ' + found);
  } else {
    localStorage.setItem(key, '__TOKEN__');
    report('stored ' + localStorage.getItem(key));
  }
})();
