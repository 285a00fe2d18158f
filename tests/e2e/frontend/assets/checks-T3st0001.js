// Runs inside the real web view, served by the shell, and reports what it
// sees to the test's loopback server.
const REPORT = 'http://127.0.0.1:47811';
const report = { origin: location.origin, href: location.href };
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const post = (path, body) =>
  fetch(REPORT + path, { method: 'POST', mode: 'no-cors', body: JSON.stringify(body) });

async function call(key, args) {
  try {
    return { ok: true, value: await window.__shell.invoke(key, args) };
  } catch (e) {
    return { ok: false, error: String(e && e.message || e) };
  }
}

if (window.top !== window) {
  // The application's pages must never be shown inside a frame.
  await post('/framed', { href: location.href, ancestors: Array.from(location.ancestorOrigins || []) });
  throw new Error('framed');
}

report.inlineListed = window.__inlineListed === true;
report.themeInit = window.__themeInit === true;
const dynamic = document.createElement('script');
dynamic.textContent = 'window.__inlineUnlisted = true;';
document.head.appendChild(dynamic);
report.inlineUnlisted = window.__inlineUnlisted === true;

try {
  report.previousRun = localStorage.getItem('e2e_runs');
  localStorage.setItem('e2e_runs', String(Number(report.previousRun || '0') + 1));
  report.storage = localStorage.getItem('e2e_runs');
} catch (e) {
  report.storage = 'error: ' + e.message;
}

// An own page inside a frame of this one: refused like any other framing.
const frame = document.createElement('iframe');
frame.src = '/?in-a-frame';
document.body.appendChild(frame);
// A page of another origin inside a frame of this one: the policy keeps it out.
const foreign = document.createElement('iframe');
foreign.src = REPORT + '/foreign-frame.html';
document.body.appendChild(foreign);

async function probe(path, init) {
  try {
    const r = await fetch(path, init);
    const bytes = new Uint8Array(await r.arrayBuffer());
    return {
      status: r.status,
      type: r.headers.get('content-type'),
      acao: r.headers.get('access-control-allow-origin'),
      csp: r.headers.get('content-security-policy'),
      size: bytes.length,
      head: new TextDecoder().decode(bytes.slice(0, 40)),
    };
  } catch (e) {
    return { error: String(e) };
  }
}

const paths = {
  root: '/', bare: location.origin, index: '/index', query: '/assets/checks-T3st0001.js?v=2',
  fragment: '/assets/checks-T3st0001.js#top', trailing: '/robots.txt/', escaped: '/%69ndex.html',
  project: '/projects/42', api: '/api/auth/me', doubled: '/assets//checks-T3st0001.js',
  backslash: '/assets\\checks-T3st0001.js', headers: '/_headers', notes: '/notes.md', favicon: '/favicon.ico',
  svg: '/placeholder.svg', css: '/assets/style-T3st0001.css', docs: '/docs',
};
report.serving = {};
for (const [name, path] of Object.entries(paths)) report.serving[name] = await probe(path);
report.serving.post = await probe('/api/auth/me', { method: 'POST', body: '{"a":1}' });

report.bridgePresent = typeof window.__shell === 'object';
report.channelPresent = typeof window.webkit === 'object';
report.bridge = {};
for (const key of ['plugin:app|version', 'plugin:app|name', 'plugin:app|identifier',
                   'plugin:window|title', 'plugin:window|inner_size', 'plugin:window|is_resizable',
                   'plugin:window|set_title', 'plugin:log|log', 'plugin:event|listen',
                   'not a key', 'plugin:window|TITLE']) {
  report.bridge[key] = await call(key);
}
report.bridge.bigArgs = await call('plugin:window|title', { blob: 'x'.repeat(2 << 20) });
report.bridge.nulKey = await call('plugin:window|title\u0000x');
report.bridge.nulLabel = await call('plugin:window|inner_size', { label: 'main\u0000other' });
report.bridge.label = await call('plugin:window|inner_size', { label: 'main' });

// Commands with arguments and results of every shape; values as JSON text.
const commandCases = {
  labelled: ['plugin:window|title', { label: 'main' }],
  unknownLabel: ['plugin:window|title', { label: 'nope' }],
  labelNotText: ['plugin:window|is_visible', { label: 7 }],
  labelWithNul: ['plugin:window|title', { label: 'main\u0000x' }],
  argsNotObject: ['plugin:webview|webview_size', [1, 2]],
  point: ['plugin:window|monitor_from_point', { x: 1, y: 1 }],
  pointMissingY: ['plugin:window|monitor_from_point', { x: 1 }],
  pointHuge: ['plugin:window|monitor_from_point', { x: 1e300, y: 1 }],
  pointText: ['plugin:window|monitor_from_point', { x: '1', y: 1 }],
  windows: ['plugin:window|get_all_windows'],
  webviews: ['plugin:webview|get_all_webviews'],
  shellVersion: ['plugin:app|weft_version'],
  bundleType: ['plugin:app|bundle_type'],
  notCarriedOut: ['plugin:event|emit', { event: 'x' }],
};
report.commands = {};
for (const [name, [key, args]] of Object.entries(commandCases)) {
  const r = await call(key, args);
  report.commands[name] = r.ok ? { ok: true, json: JSON.stringify(r.value) } : r;
}

// Many requests at once: every answer complete and equal to a lone fetch.
const files = ['/index.html', '/theme-init.js', '/assets/checks-T3st0001.js',
               '/assets/style-T3st0001.css', '/favicon.ico', '/robots.txt', '/_headers',
               '/placeholder.svg', '/docs/index.html'];
const expected = {};
for (const f of files) expected[f] = new Uint8Array(await (await fetch(f)).arrayBuffer());
const rounds = 300;
const jobs = [];
for (let i = 0; i < rounds; i++) {
  for (const f of files) {
    jobs.push(fetch(f + '?n=' + i).then((r) => r.arrayBuffer()).then((b) => {
      const got = new Uint8Array(b);
      const want = expected[f];
      if (got.length !== want.length) return false;
      for (let k = 0; k < got.length; k++) if (got[k] !== want[k]) return false;
      return true;
    }, () => false));
  }
}
const results = await Promise.all(jobs);
report.stress = { requests: results.length, good: results.filter(Boolean).length };

// Navigations that never replace this page: it stays on screen, and so must its bridge.
location.href = REPORT + '/no-content';
await sleep(1500);
report.afterNoContent = await call('plugin:window|title');
location.href = REPORT + '/download';
await sleep(1500);
report.afterDownload = await call('plugin:window|title');

await post('/report', report);
document.getElementById('root').textContent = 'done';
// A page of another origin: never shown in this window.
location.href = REPORT + '/remote.html';
await sleep(2000);
await fetch(REPORT + '/still-here', { method: 'POST', mode: 'no-cors', body: location.href });
