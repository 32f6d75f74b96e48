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
//
// Chromium is driven over its DevTools protocol on a pipe (fds 3 and 4,
// NUL-separated JSON), with Node's own modules only: the rig needs no npm
// package and runs on Debian 12's Node.js 18. Keep it that way (the
// media_browser_rig test checks the imports and MIN_NODE).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import readline from 'node:readline';

const MIN_NODE = 18;

const reply = (o) => process.stdout.write(JSON.stringify(o) + '\n');
const fail = (message) => {
  reply({ ok: false, error: message });
  process.exit(1);
};

if (Number(process.versions.node.split('.')[0]) < MIN_NODE)
  fail(`Node.js ${MIN_NODE} or newer is needed, this is ${process.version}`);

const wav = process.argv[2];
const profile = mkdtempSync(join(tmpdir(), 'softdesk-chromium-'));
const chrome = spawn(process.env.CHROMIUM || '/usr/bin/chromium', [
  '--headless', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--no-default-browser-check',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-field-trial-config', '--disable-breakpad', '--disable-default-apps', '--disable-extensions',
  '--disable-dev-shm-usage', '--password-store=basic', '--use-mock-keychain', '--mute-audio',
  // A loaded machine must not slow the page's timers or audio down.
  '--disable-background-timer-throttling', '--disable-backgrounding-occluded-windows',
  '--disable-renderer-backgrounding', '--disable-hang-monitor', '--disable-ipc-flooding-protection',
  '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
  ...(wav ? [`--use-file-for-fake-audio-capture=${wav}`] : []),
  '--allow-loopback-in-peer-connection', '--autoplay-policy=no-user-gesture-required',
  // Chromium keeps only the last --disable-features.
  '--disable-features=WebRtcHideLocalIpsWithMdns,Translate,MediaRouter,DialMediaRouteProvider,' +
    'GlobalMediaControls,OptimizationHints,AutofillServerCommunication,CertificateTransparencyComponentUpdater',
  'about:blank',
], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });

let closing = false;
let chromeLog = '';
chrome.stderr.on('data', (d) => { chromeLog = (chromeLog + d).slice(-4000); });
const cleanUp = () => {
  if (chrome.exitCode === null && chrome.signalCode === null) chrome.kill('SIGKILL');
  rmSync(profile, { recursive: true, force: true });
};
process.on('exit', cleanUp);
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(1));
chrome.on('error', (e) => fail(`chromium: ${e.message}`));
chrome.on('exit', (code, signal) => {
  if (!closing) fail(`chromium ended (${signal || code}): ${chromeLog.trim().split('\n').pop() || ''}`);
});

// The protocol: commands out on fd 3, replies and events in on fd 4.
const toChrome = chrome.stdio[3];
const fromChrome = chrome.stdio[4];
let lastId = 0;
const pending = new Map();
const listeners = [];
let buffered = '';
fromChrome.setEncoding('utf8');
fromChrome.on('data', (chunk) => {
  buffered += chunk;
  let end;
  while ((end = buffered.indexOf('\0')) >= 0) {
    const message = JSON.parse(buffered.slice(0, end));
    buffered = buffered.slice(end + 1);
    if (message.id !== undefined) {
      const call = pending.get(message.id);
      pending.delete(message.id);
      if (!call) continue;
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
    } else {
      for (const listener of listeners) listener(message);
    }
  }
});
toChrome.on('error', () => {});
const send = (method, params = {}, sessionId) =>
  new Promise((resolve, reject) => {
    const id = ++lastId;
    pending.set(id, { method, resolve, reject });
    toChrome.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
  });

// A secure (loopback) origin for getUserMedia, answered here: requests to
// it are held by Chromium and fulfilled from this process.
const origin = 'http://127.0.0.1:9/';
const html = '<!doctype html><title>peer</title><audio id="far"></audio>';
const { targetInfos } = await send('Target.getTargets');
const pageTarget = targetInfos.find((t) => t.type === 'page');
const targetId = pageTarget ? pageTarget.targetId : (await send('Target.createTarget', { url: 'about:blank' })).targetId;
const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
const page = (method, params) => send(method, params, sessionId);
listeners.push((message) => {
  if (message.method !== 'Fetch.requestPaused' || message.sessionId !== sessionId) return;
  const { requestId, request } = message.params;
  const ours = request.url === origin;
  page('Fetch.fulfillRequest', {
    requestId,
    responseCode: ours ? 200 : 404,
    responseHeaders: [{ name: 'Content-Type', value: 'text/html' }],
    body: Buffer.from(ours ? html : '').toString('base64'),
  }).catch(() => {});
});
await page('Fetch.enable', { patterns: [{ urlPattern: `${origin}*` }] });
// Waits for the load of this navigation, not a late one of the first blank
// page: lifecycle events carry their loader, which may report before
// Page.navigate itself answers.
await page('Page.enable');
await page('Page.setLifecycleEventsEnabled', { enabled: true });
const loadedLoaders = new Set();
let onLoad = () => {};
listeners.push((message) => {
  if (message.method !== 'Page.lifecycleEvent' || message.sessionId !== sessionId) return;
  if (message.params.name !== 'load') return;
  loadedLoaders.add(message.params.loaderId);
  onLoad();
});
const navigation = await page('Page.navigate', { url: origin });
if (navigation.errorText) fail(`page: ${navigation.errorText}`);
await new Promise((resolve) => {
  onLoad = () => loadedLoaders.has(navigation.loaderId) && resolve();
  onLoad();
});

// The page's side: runs in Chromium, never in Node.
function installPeer() {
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
}

// Runs an expression in the page and gives back its (awaited) value.
const evaluate = async (expression) => {
  const r = await page('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
  if (r.exceptionDetails) {
    const e = r.exceptionDetails;
    throw new Error((e.exception && e.exception.description) || e.text);
  }
  return r.result.value;
};
const call = (method, arg) => evaluate(`window.peer.${method}(${arg === undefined ? '' : JSON.stringify(arg)})`);

await evaluate(`(${installPeer.toString()})()`);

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
      case 'offer': reply({ ok: true, sdp: await call('offer', msg.direction) }); break;
      case 'answer': reply({ ok: true, sdp: await call('answer', msg.sdp) }); break;
      case 'accept': await call('accept', msg.sdp); reply({ ok: true }); break;
      case 'state': reply({ ok: true, ...(await call('state')) }); break;
      case 'hears': reply({ ok: true, ...(await call('hears')) }); break;
      case 'dtmf': reply({ ok: await call('dtmf', msg.tones) }); break;
      case 'arm': await evaluate('window.peer.loudAt = 0; window.peer.armed = true'); reply({ ok: true }); break;
      case 'probe': reply({ ok: true, ...(await evaluate('({ firstAudioAt: window.peer.firstAudioAt || 0, loudAt: window.peer.loudAt || 0 })')) }); break;
      case 'reset': await call('reset'); reply({ ok: true }); break;
      case 'quit': reply({ ok: true }); lines.close(); break;
      default: reply({ ok: false, error: `unknown command ${msg.cmd}` });
    }
  } catch (e) {
    reply({ ok: false, error: String(e && e.message ? e.message : e) });
  }
}
closing = true;
const ended = new Promise((resolve) => chrome.once('exit', resolve));
await send('Browser.close').catch(() => {});
await Promise.race([ended, new Promise((resolve) => setTimeout(resolve, 5000).unref())]);
process.exit(0);
