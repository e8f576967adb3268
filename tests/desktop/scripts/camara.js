// Injected into the start page: the camera and microphone of the shell's own page work, and
// frames without an origin of ours inside it get neither.
(function () {
  'use strict';
  if (location.protocol !== 'norvek:') return;
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const failure = (error) => (error && error.name) || String(error);

  // Two frames of the stream drawn apart in time: the stand-in camera draws a moving picture.
  async function frames(stream) {
    const video = document.createElement('video');
    video.muted = true;
    video.srcObject = stream;
    await video.play();
    for (let i = 0; i < 100 && !video.videoWidth; i++) await pause(50);
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext('2d');
    const grab = () => {
      context.drawImage(video, 0, 0);
      return context.getImageData(0, 0, canvas.width, canvas.height).data;
    };
    const first = grab();
    await pause(700);
    const second = grab();
    let lit = 0;
    let changed = 0;
    for (let i = 0; i < first.length; i += 4) {
      if (first[i] + first[i + 1] + first[i + 2] > 30) lit++;
      if (first[i] !== second[i] || first[i + 1] !== second[i + 1]) changed++;
    }
    video.pause();
    return `${canvas.width}x${canvas.height} lit=${lit > 0} moving=${changed > 0}`;
  }

  // A frame's own attempt at the camera, reported to this page by message.
  function frameAttempt(kind) {
    const attempt = `<script>
      const tell = (r) => parent.postMessage({ camara: '${kind}', result: r }, '*');
      if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) tell('no-media-devices');
      else navigator.mediaDevices.getUserMedia({ video: true, audio: true })
        .then((s) => { s.getTracks().forEach((t) => t.stop()); tell('granted'); },
              (e) => tell(e.name));
    </script>`;
    return new Promise((resolve) => {
      const frame = document.createElement('iframe');
      const listener = (event) => {
        if (!event.data || event.data.camara !== kind) return;
        window.removeEventListener('message', listener);
        frame.remove();
        resolve(event.data.result);
      };
      window.addEventListener('message', listener);
      if (kind === 'sandboxed') {
        frame.sandbox = 'allow-scripts';
        frame.srcdoc = attempt;
      } else {
        frame.src = 'data:text/html,' + encodeURIComponent(attempt);
      }
      document.body.append(frame);
      setTimeout(() => resolve('no-answer'), 15000);
    });
  }

  (async () => {
    const media = navigator.mediaDevices;
    report('media-devices ' + typeof (media && media.getUserMedia));
    try {
      const stream = await media.getUserMedia({ video: true });
      const track = stream.getVideoTracks()[0];
      report(`video ${track.readyState} ${await frames(stream)}`);
      stream.getTracks().forEach((t) => t.stop());
    } catch (error) {
      report('video error ' + failure(error));
    }
    try {
      const stream = await media.getUserMedia({ audio: true });
      report('audio ' + stream.getAudioTracks().map((t) => `${t.kind}:${t.readyState}`).join(','));
      stream.getTracks().forEach((t) => t.stop());
    } catch (error) {
      report('audio error ' + failure(error));
    }
    try {
      const devices = await media.enumerateDevices();
      report('devices ' + devices.filter((d) => d.label).map((d) => d.kind).sort().join(','));
    } catch (error) {
      report('devices error ' + failure(error));
    }
    for (const name of ['camera', 'microphone']) {
      try {
        report(`query ${name} ${(await navigator.permissions.query({ name })).state}`);
      } catch (error) {
        report(`query ${name} error ${failure(error)}`);
      }
    }
    for (const kind of ['data', 'sandboxed']) report(`frame ${kind} ${await frameAttempt(kind)}`);
    report('done');
  })();
})();
