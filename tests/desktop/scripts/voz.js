// Injected into the start page: the window's speechSynthesis speaks Spanish through the shell's
// voice with the standard queue and events, refuses what it cannot say, stops on cancel, keeps
// the shell's thread free while it synthesises, and a frame inside the page cannot reach it.
(function () {
  'use strict';
  if (location.protocol !== 'norvek:') return;
  const test = window.webkit.messageHandlers.norvekTest;
  const report = (text) => test.postMessage(text);
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const synthesis = window.speechSynthesis;

  // The utterance's events as "start,end" or "start,error:interrupted", once it has finished.
  function watch(utterance) {
    const events = [];
    const since = performance.now();
    let started;
    const startedPromise = new Promise((resolve) => (started = resolve));
    const finished = new Promise((resolve) => {
      utterance.onstart = () => {
        events.push('start');
        started();
      };
      utterance.onend = () => resolve(events.push('end'));
      utterance.onerror = (event) => resolve(events.push('error:' + event.error));
    }).then(() => ({ events: events.join(','), ms: Math.round(performance.now() - since) }));
    return { started: startedPromise, finished };
  }

  // The slowest answer of the shell's thread to a ping while `work` runs.
  async function slowestPing(work) {
    let done = false;
    let slowest = 0;
    const pinging = (async () => {
      while (!done) {
        const t = performance.now();
        await test.postMessage('ping');
        slowest = Math.max(slowest, performance.now() - t);
        await pause(20);
      }
    })();
    const result = await work;
    done = true;
    await pinging;
    return { result, slowest: Math.round(slowest) };
  }

  function say(text, lang, voice) {
    const utterance = new SpeechSynthesisUtterance(text);
    if (lang) utterance.lang = lang;
    if (voice) utterance.voice = voice;
    const watched = watch(utterance);
    synthesis.speak(utterance);
    return watched.finished;
  }

  // A sandboxed frame posts a request the way the page's script does; the relay must ignore it.
  function frameAttempt() {
    const attempt = `<script>
      const { port1, port2 } = new MessageChannel();
      let answered = false;
      port1.onmessage = () => { answered = true; };
      top.postMessage({ norvekSpeech: JSON.stringify({ op: 'speak', text: 'Intruso' }) }, '*', [port2]);
      setTimeout(() => parent.postMessage({ voz: 'frame', answered,
        ours: !!(window.speechSynthesis && window.speechSynthesis.getVoices().some((v) => v.voiceURI.startsWith('norvek:'))) }, '*'), 3000);
    </script>`;
    return new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.sandbox = 'allow-scripts';
      frame.srcdoc = attempt;
      window.addEventListener('message', function listener(event) {
        if (!event.data || event.data.voz !== 'frame') return;
        window.removeEventListener('message', listener);
        frame.remove();
        resolve(`answered=${event.data.answered} ours=${event.data.ours}`);
      });
      document.body.append(frame);
    });
  }

  (async () => {
    try {
      report('ready');
      await pause(2500); // the check reads the shell's memory before anything is spoken
      const voices = synthesis.getVoices();
      report('voices ' + voices.map((v) => `${v.lang}|${v.name}|${v.default}`).join(';'));

      // The first text also loads the engine and GStreamer, off the shell's thread: the shell
      // answers pings while it waits for the sound to start.
      const greeting = new SpeechSynthesisUtterance('Bienvenido Carlos');
      greeting.lang = 'es-ES';
      const greetingWatch = watch(greeting);
      const since = performance.now();
      synthesis.speak(greeting);
      const first = await slowestPing(greetingWatch.started);
      const toStart = Math.round(performance.now() - since);
      let result = await greetingWatch.finished;
      report(`greeting ${result.events}`);
      report(`ping first ${first.slowest} ${toStart}`);
      result = await say('Item no encontrado', '', voices.find((v) => v.lang === 'es-419'));
      report(`chosen-voice ${result.events}`);
      report('spoken');
      await pause(1500); // the check reads the shell's memory after speaking

      // cancel(): the text being spoken is interrupted, the one waiting is canceled.
      const long = new SpeechSynthesisUtterance('Dos panes, una leche y un arroz. '.repeat(30));
      long.lang = 'es-PE';
      const waiting = new SpeechSynthesisUtterance('Hola');
      const longWatch = watch(long);
      const waitingWatch = watch(waiting);
      synthesis.speak(long);
      synthesis.speak(waiting);
      await longWatch.started;
      const during = `speaking=${synthesis.speaking} pending=${synthesis.pending}`;
      synthesis.cancel();
      const [a, b] = [await longWatch.finished, await waitingWatch.finished];
      report(`cancel ${a.events} ${b.events} ${during} after=${synthesis.speaking}`);

      result = await say('a'.repeat(2001), 'es-PE');
      report(`too-long ${result.events}`);
      result = await say('Hello', 'en-US');
      report(`english ${result.events}`);
      result = await say('Sigue <b>hablando</b> & bien', 'es-PE');
      report(`after-errors ${result.events}`);

      // The shell's thread answers while the longest text is synthesised.
      const longest = new SpeechSynthesisUtterance('Arroz costeño de un kilo. '.repeat(80).slice(0, 2000));
      const longestWatch = watch(longest);
      const longestSince = performance.now();
      synthesis.speak(longest);
      const synthesising = await slowestPing(longestWatch.started);
      const longestToStart = Math.round(performance.now() - longestSince);
      synthesis.cancel();
      await longestWatch.finished;
      report(`ping longest ${synthesising.slowest} ${longestToStart}`);

      report(`frame ${await frameAttempt()}`);
    } catch (error) {
      report('error ' + (error && (error.stack || error.message)));
    }
    report('done');
  })();
})();
