// speechSynthesis for the desktop window, with Spanish voices. The platform webview's own voices
// speak English only, so this script gives the pages the standard interface (speak, cancel,
// pause, resume, getVoices, SpeechSynthesisUtterance with its start, end and error events)
// backed by the shell's voice. It keeps the queue here and posts each request to its own window
// with a private reply port; the shell's relay, which page scripts cannot reach, takes it from
// there. Top frame of the shell's own pages only.
(function () {
  'use strict';

  if (window !== window.top || !window.isSecureContext || location.protocol !== 'norvek:') return;

  // The shell refuses longer texts too; refusing here spares the copy.
  const MAX_CHARACTERS = 2000;
  const post = window.postMessage.bind(window);

  function call(message) {
    return new Promise((resolve) => {
      const { port1, port2 } = new MessageChannel();
      port1.onmessage = (event) => {
        port1.close();
        const answer = event.data;
        resolve(answer && typeof answer === 'object' ? answer : { ok: false, error: 'synthesis-failed' });
      };
      // To this very window; '*' because WebKit does not match a custom scheme's origin by name.
      post({ norvekSpeech: JSON.stringify(message) }, '*', [port2]);
    });
  }

  // The voices the shell speaks with, the default first (the shell keeps the same list).
  const VOICES = Object.freeze(
    [
      ['norvek:es-419', 'Español (Latinoamérica)', 'es-419', true],
      ['norvek:es-ES', 'Español (España)', 'es-ES', false],
    ].map(([voiceURI, name, lang, isDefault]) =>
      Object.freeze({ voiceURI, name, lang, localService: true, default: isDefault }),
    ),
  );

  class SpeechSynthesisEvent extends Event {
    constructor(type, init) {
      super(type);
      const values = init || {};
      this.utterance = values.utterance || null;
      this.charIndex = values.charIndex || 0;
      this.charLength = values.charLength || 0;
      this.elapsedTime = values.elapsedTime || 0;
      this.name = values.name || '';
    }
  }

  class SpeechSynthesisErrorEvent extends SpeechSynthesisEvent {
    constructor(type, init) {
      super(type, init);
      this.error = (init && init.error) || 'synthesis-failed';
    }
  }

  const EVENTS = ['start', 'end', 'error', 'pause', 'resume', 'mark', 'boundary'];

  class SpeechSynthesisUtterance extends EventTarget {
    constructor(text) {
      super();
      this.text = text === undefined ? '' : String(text);
      this.lang = '';
      this.voice = null;
      this.volume = 1;
      this.rate = 1;
      this.pitch = 1;
      for (const type of EVENTS) {
        this['on' + type] = null;
        // The on… properties answer like the platform's event handler attributes.
        this.addEventListener(type, (event) => {
          const handler = this['on' + type];
          if (typeof handler === 'function') handler.call(this, event);
        });
      }
    }
  }

  const queue = [];
  let current = null; // { utterance, started, since }
  let paused = false;

  function fire(entry, type, error) {
    const init = {
      utterance: entry.utterance,
      elapsedTime: entry.since ? performance.now() - entry.since : 0,
    };
    const event =
      type === 'error'
        ? new SpeechSynthesisErrorEvent('error', Object.assign(init, { error }))
        : new SpeechSynthesisEvent(type, init);
    entry.utterance.dispatchEvent(event);
  }

  function number(value, fallback) {
    const n = Number(value);
    return Number.isFinite(n) ? n : fallback;
  }

  async function speakNext() {
    if (current || paused || queue.length === 0) return;
    const entry = queue.shift();
    current = entry;
    const u = entry.utterance;
    const text = String(u.text);
    if ([...text].length > MAX_CHARACTERS) {
      end(entry, 'error', 'text-too-long');
      return;
    }
    const voice = u.voice && typeof u.voice.voiceURI === 'string' ? u.voice.voiceURI : '';
    const started = await call({
      op: 'speak',
      text,
      lang: String(u.lang || document.documentElement.lang || ''),
      voice,
      rate: number(u.rate, 1),
      pitch: number(u.pitch, 1),
      volume: number(u.volume, 1),
    });
    if (current !== entry) return; // cancelled meanwhile, and told so
    if (!started.ok) {
      end(entry, 'error', started.error);
      return;
    }
    entry.started = true;
    entry.since = performance.now();
    fire(entry, 'start');
    const ended = await call({ op: 'wait', id: started.id });
    if (current !== entry) return;
    if (ended.ok) end(entry, 'end');
    else end(entry, 'error', ended.error);
  }

  function end(entry, type, error) {
    current = null;
    fire(entry, type, error);
    speakNext();
  }

  class SpeechSynthesis extends EventTarget {
    constructor() {
      super();
      this.onvoiceschanged = null;
    }

    get speaking() {
      return current !== null;
    }

    get pending() {
      return queue.length > 0;
    }

    get paused() {
      return paused;
    }

    getVoices() {
      return VOICES.slice();
    }

    speak(utterance) {
      if (!(utterance instanceof SpeechSynthesisUtterance)) {
        throw new TypeError("Failed to execute 'speak': parameter 1 is not a SpeechSynthesisUtterance.");
      }
      queue.push({ utterance, started: false, since: 0 });
      speakNext();
    }

    cancel() {
      const dropped = queue.splice(0);
      const entry = current;
      current = null;
      paused = false;
      call({ op: 'cancel' });
      if (entry) fire(entry, 'error', entry.started ? 'interrupted' : 'canceled');
      for (const waiting of dropped) fire(waiting, 'error', 'canceled');
    }

    pause() {
      if (paused) return;
      paused = true;
      call({ op: 'pause' });
      if (current && current.started) fire(current, 'pause');
    }

    resume() {
      if (!paused) return;
      paused = false;
      call({ op: 'resume' });
      if (current && current.started) fire(current, 'resume');
      speakNext();
    }
  }

  const synthesis = new SpeechSynthesis();
  Object.defineProperty(window, 'speechSynthesis', { value: synthesis, configurable: true, enumerable: true });
  for (const [name, value] of [
    ['SpeechSynthesisUtterance', SpeechSynthesisUtterance],
    ['SpeechSynthesisEvent', SpeechSynthesisEvent],
    ['SpeechSynthesisErrorEvent', SpeechSynthesisErrorEvent],
  ]) {
    Object.defineProperty(window, name, { value, configurable: true, writable: true });
  }
})();
