// Injected into every page: says which page the shell served.
window.webkit.messageHandlers.norvekTest.postMessage('title ' + document.title);
