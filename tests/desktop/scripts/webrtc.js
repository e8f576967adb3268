// Injected into the start page after a line `const WEBRTC_TOKEN = '…'` (an access token of the
// sandbox): the window's RTCPeerConnection, backed by the shell, connects to the sandbox's
// realtime peer with the page's microphone track and the channel "oai-events", the way the
// voice assistant does; the channel opens, "session.created" arrives, a hold of the track and a
// commit bring back the scripted transcript; the shell's thread stays free while the peer is
// built; a frame inside the page cannot reach the bridge.
/* global WEBRTC_TOKEN */
(function () {
  'use strict';
  if (location.protocol !== 'norvek:') return;
  const test = window.webkit.messageHandlers.norvekTest;
  const report = (text) => test.postMessage(text);
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const SESSION = 'http://127.0.0.1:61869/api/norvek-pro/assistant/realtime/session';

  function within(ms, promise, what) {
    return Promise.race([promise, pause(ms).then(() => Promise.reject(new Error('timeout: ' + what)))]);
  }

  // The slowest answer of the shell's thread to a ping while `work` runs, and how long it ran.
  async function slowestPing(work) {
    const start = performance.now();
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
    const took = performance.now() - start;
    done = true;
    await pinging;
    return { result, slowest: Math.round(slowest), took: Math.round(took) };
  }

  // A sandboxed frame posts a request the way the page's script does; the relay must ignore it.
  function frameAttempt() {
    const attempt = `<script>
      const { port1, port2 } = new MessageChannel();
      let answered = false;
      port1.onmessage = () => { answered = true; };
      top.postMessage({ norvekWebrtc: JSON.stringify({ op: 'open' }) }, '*', [port2]);
      setTimeout(() => parent.postMessage({ rtc: 'frame', answered,
        ours: typeof window.RTCPeerConnection === 'function' }, '*'), 3000);
    </script>`;
    return new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.sandbox = 'allow-scripts';
      frame.srcdoc = attempt;
      window.addEventListener('message', function listener(event) {
        if (!event.data || event.data.rtc !== 'frame') return;
        window.removeEventListener('message', listener);
        frame.remove();
        resolve(`answered=${event.data.answered} ours=${event.data.ours}`);
      });
      document.body.append(frame);
    });
  }

  (async () => {
    try {
      report(`api ${typeof RTCPeerConnection} ${typeof RTCSessionDescription}`);
      const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      const [track] = stream.getAudioTracks();
      track.enabled = false;
      report('ready');
      await pause(4500); // the memory bench reads the window before any connection

      const pc = new RTCPeerConnection();
      const states = [];
      const ice = [];
      let tracks = 0;
      pc.onconnectionstatechange = () => states.push(pc.connectionState);
      pc.oniceconnectionstatechange = () => ice.push(pc.iceConnectionState);
      pc.ontrack = (event) => {
        tracks += 1;
        const audio = document.createElement('audio');
        audio.muted = true;
        audio.srcObject = event.streams[0];
        report(`track ${event.track ? event.track.kind : 'none'} streams=${event.streams.length}`);
      };
      pc.addTrack(track, stream);
      const channel = pc.createDataChannel('oai-events');
      const events = [];
      let notify = () => {};
      channel.onmessage = (event) => {
        let parsed = null;
        try {
          parsed = JSON.parse(event.data);
        } catch (_) {
          parsed = { type: 'unparsed', length: event.data.length };
        }
        events.push(parsed);
        notify();
      };
      const arrival = (type) =>
        new Promise((resolve) => {
          const look = () => {
            const found = events.find((e) => e && e.type === type);
            if (found) resolve(found);
          };
          const previous = notify;
          notify = () => {
            previous();
            look();
          };
          look();
        });
      const opened = new Promise((resolve) => (channel.onopen = resolve));
      report(`channel ${channel.label} ${channel.readyState}`);

      // Building the peer loads GStreamer in the shell: its thread answers meanwhile.
      const connecting = (async () => {
        const offer = await pc.createOffer();
        await pc.setLocalDescription(offer);
        const sdp = pc.localDescription.sdp;
        report(`offer audio=${/m=audio/.test(sdp)} data=${/m=application/.test(sdp)} candidates=${(sdp.match(/a=candidate:/g) || []).length}`);
        const answer = await fetch(SESSION, {
          method: 'POST',
          headers: { 'Content-Type': 'application/sdp', Authorization: 'Bearer ' + WEBRTC_TOKEN },
          body: sdp,
        });
        if (answer.status !== 201) throw new Error('session ' + answer.status + ' ' + (await answer.text()));
        const answerSdp = await answer.text();
        window.__rtcDebug = { offer: sdp.match(/a=candidate:.*/g), answer: answerSdp.match(/a=candidate:.*/g), states, ice };
        await pc.setRemoteDescription({ type: 'answer', sdp: answerSdp });
        const direction = (answerSdp.split(/\r?\nm=/).find((s) => s.startsWith('audio')) || '').match(/a=(sendrecv|sendonly|recvonly|inactive)/);
        report(`signaling ${pc.signalingState} audio=${direction ? direction[1] : 'sendrecv'}`);
        await within(10000, opened, 'channel open');
      })();
      const built = await slowestPing(connecting);
      report(`ping open ${built.slowest} ${built.took}`);
      report(`open ${channel.readyState}`);
      const created = await within(10000, arrival('session.created'), 'session.created');
      report(`session.created ${created.session && created.session.object}`);

      // Push to talk: the track on, a clear, some speech, the track off, the commit.
      channel.send(JSON.stringify({ type: 'session.update', session: { type: 'realtime' } }));
      await within(10000, arrival('session.updated'), 'session.updated');
      track.enabled = true;
      channel.send(JSON.stringify({ type: 'input_audio_buffer.clear' }));
      await pause(800);
      track.enabled = false;
      channel.send(JSON.stringify({ type: 'input_audio_buffer.commit' }));
      const heard = await within(10000, arrival('conversation.item.input_audio_transcription.completed'), 'transcript');
      report(`transcript ${heard.transcript}`);
      report(`states ${states.join(',')} ice=${ice.includes('connected') || ice.includes('completed')} tracks=${tracks}`);

      let refused = 'none';
      try {
        channel.send('x'.repeat(64 * 1024 + 1));
      } catch (e) {
        refused = e.name;
      }
      report(`too-long ${refused}`);
      report('connected');
      await pause(3000); // the check reads the sandbox's state while connected, the memory bench the window

      report(`frame ${await frameAttempt()}`);
      pc.close();
      report(`closed ${pc.connectionState} ${channel.readyState}`);
      await pause(1500);
    } catch (error) {
      report('error ' + (error && error.message) + ' ' + (error && error.stack) + ' ' + JSON.stringify(window.__rtcDebug || {}));
    }
    report('done');
  })();
})();
