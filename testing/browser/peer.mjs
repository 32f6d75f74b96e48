// A Chromium WebRTC peer for the media tests and the call benchmark, driven
// over stdin/stdout with one JSON object a line:
//   {"cmd":"offer","direction":"sendrecv"}   -> {"ok":true,"sdp":...}
//   {"cmd":"answer","sdp":...}                -> {"ok":true,"sdp":...}
//   {"cmd":"accept","sdp":...}                (the answer to our offer)
//   {"cmd":"state"}    -> {"ok":true,"connection":...,"direction":...}
//   {"cmd":"hears"}    -> {"ok":true,"frequency":Hz,"level":0..255}
//   {"cmd":"dtmf","tones":"123"}  (RFC 4733 through the audio sender)
//   {"cmd":"arm"}      -> {"ok":true} (forget the last loud block)
//   {"cmd":"probe"}    -> {"ok":true,"firstAudioAt":ms|0,"loudAt":ms|0}
//                       (a tap on the far audio stamps, in wall-clock
//                       milliseconds, the first audible block and the first
//                       loud block after "arm")
//   {"cmd":"reset"}    (closes the peer connection; the next offer or
//                       answer opens a new one)
//   {"cmd":"quit"}
// The browser is Debian's chromium (CHROMIUM, default /usr/bin/chromium);
// its microphone is a WAV file (argv[2]). No network leaves loopback: the
// page itself is served by an interception, not fetched.
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import readline from 'node:readline';

const wav = process.argv[2];
const profile = mkdtempSync(join(tmpdir(), 'softdesk-chromium-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: [
    '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
    ...(wav ? [`--use-file-for-fake-audio-capture=${wav}`] : []),
    '--allow-loopback-in-peer-connection', '--autoplay-policy=no-user-gesture-required',
    // Chromium keeps only the last --disable-features: this one, with the
    // features the driver turns off itself.
    '--disable-features=WebRtcHideLocalIpsWithMdns,Translate,MediaRouter,DialMediaRouteProvider,' +
      'GlobalMediaControls,OptimizationHints,AutofillServerCommunication,CertificateTransparencyComponentUpdater',
  ],
});

const page = browser.pages()[0] ?? (await browser.newPage());
// A secure (loopback) origin for getUserMedia, answered here.
await page.route('http://127.0.0.1:9/**', (route) =>
  route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>peer</title><audio id="far"></audio>' }));
await page.goto('http://127.0.0.1:9/');

await page.evaluate(() => {
  const w = window;
  w.peer = {
    pc: null,
    analyser: null,
    reset() {
      if (this.pc) this.pc.close();
      for (const track of this.tracks || []) track.stop();
      if (this.ctx) this.ctx.close();
      this.ctx = null;
      this.firstAudioAt = 0;
      this.loudAt = 0;
      this.armed = false;
      this.pc = null;
      this.analyser = null;
      this.tracks = [];
    },
    async ensure() {
      if (this.pc) return;
      this.pc = new RTCPeerConnection({ iceServers: [], bundlePolicy: 'max-bundle' });
      const stream = await navigator.mediaDevices.getUserMedia({ audio: true, video: false });
      this.tracks = stream.getAudioTracks();
      for (const track of this.tracks) this.pc.addTrack(track, stream);
      this.pc.ontrack = (event) => {
        const far = new MediaStream([event.track]);
        // Remote WebRTC audio reaches Web Audio only while a media element plays it.
        const el = document.getElementById('far');
        el.srcObject = far;
        el.muted = true;
        el.play().catch(() => {});
        const ctx = new AudioContext({ sampleRate: 48000 });
        const source = ctx.createMediaStreamSource(far);
        this.analyser = ctx.createAnalyser();
        this.analyser.fftSize = 8192;
        source.connect(this.analyser);
        // The ear: 256-frame blocks (5.3 ms); silent output keeps it running.
        const tap = ctx.createScriptProcessor(256, 1, 1);
        const mute = ctx.createGain();
        mute.gain.value = 0;
        tap.onaudioprocess = (e) => {
          const data = e.inputBuffer.getChannelData(0);
          let peak = 0;
          for (let i = 0; i < data.length; i++) peak = Math.max(peak, Math.abs(data[i]));
          const at = performance.timeOrigin + performance.now();
          if (!this.firstAudioAt && peak > 0.002) this.firstAudioAt = at;
          if (this.armed && !this.loudAt && peak > 0.1) this.loudAt = at;
        };
        source.connect(tap);
        tap.connect(mute);
        mute.connect(ctx.destination);
        this.ctx = ctx;
        ctx.resume();
      };
    },
    async gathered() {
      if (this.pc.iceGatheringState === 'complete') return;
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, 3000);
        this.pc.addEventListener('icegatheringstatechange', () => {
          if (this.pc.iceGatheringState === 'complete') { clearTimeout(timer); resolve(); }
        });
      });
    },
    async offer(direction) {
      await this.ensure();
      for (const t of this.pc.getTransceivers()) t.direction = direction || 'sendrecv';
      await this.pc.setLocalDescription(await this.pc.createOffer());
      await this.gathered();
      return this.pc.localDescription.sdp;
    },
    async answer(sdp) {
      await this.ensure();
      await this.pc.setRemoteDescription({ type: 'offer', sdp });
      await this.pc.setLocalDescription(await this.pc.createAnswer());
      await this.gathered();
      return this.pc.localDescription.sdp;
    },
    async accept(sdp) {
      await this.pc.setRemoteDescription({ type: 'answer', sdp });
    },
    state() {
      const t = this.pc ? this.pc.getTransceivers()[0] : null;
      return { connection: this.pc ? this.pc.connectionState : 'none', direction: t ? t.currentDirection : null };
    },
    hears() {
      if (!this.analyser) return { frequency: 0, level: 0 };
      const bins = new Uint8Array(this.analyser.frequencyBinCount);
      this.analyser.getByteFrequencyData(bins);
      let best = 0;
      for (let i = 1; i < bins.length; i++) if (bins[i] > bins[best]) best = i;
      return { frequency: Math.round((best * 48000) / this.analyser.fftSize), level: bins[best] };
    },
    dtmf(tones) {
      const sender = this.pc.getSenders().find((s) => s.track && s.track.kind === 'audio');
      if (!sender || !sender.dtmf || !sender.dtmf.canInsertDTMF) return false;
      sender.dtmf.insertDTMF(tones, 100, 70);
      return true;
    },
  };
});

const reply = (o) => process.stdout.write(JSON.stringify(o) + '\n');
const lines = readline.createInterface({ input: process.stdin });
reply({ ok: true, ready: true });
for await (const line of lines) {
  let msg;
  try {
    msg = JSON.parse(line);
  } catch {
    reply({ ok: false, error: 'bad json' });
    continue;
  }
  try {
    switch (msg.cmd) {
      case 'offer': reply({ ok: true, sdp: await page.evaluate((d) => window.peer.offer(d), msg.direction) }); break;
      case 'answer': reply({ ok: true, sdp: await page.evaluate((s) => window.peer.answer(s), msg.sdp) }); break;
      case 'accept': await page.evaluate((s) => window.peer.accept(s), msg.sdp); reply({ ok: true }); break;
      case 'state': reply({ ok: true, ...(await page.evaluate(() => window.peer.state())) }); break;
      case 'hears': reply({ ok: true, ...(await page.evaluate(() => window.peer.hears())) }); break;
      case 'dtmf': reply({ ok: await page.evaluate((t) => window.peer.dtmf(t), msg.tones) }); break;
      case 'arm': await page.evaluate(() => { window.peer.loudAt = 0; window.peer.armed = true; }); reply({ ok: true }); break;
      case 'probe': reply({ ok: true, ...(await page.evaluate(() => ({ firstAudioAt: window.peer.firstAudioAt || 0, loudAt: window.peer.loudAt || 0 }))) }); break;
      case 'reset': await page.evaluate(() => window.peer.reset()); reply({ ok: true }); break;
      case 'quit': reply({ ok: true }); lines.close(); break;
      default: reply({ ok: false, error: `unknown command ${msg.cmd}` });
    }
  } catch (e) {
    reply({ ok: false, error: String(e && e.message ? e.message : e) });
  }
}
await browser.close();
rmSync(profile, { recursive: true, force: true });
