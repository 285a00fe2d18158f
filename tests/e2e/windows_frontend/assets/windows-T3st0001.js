// Runs in the main window: tries to leave the application's pages every
// way a page can, opens pages of its own in new windows, downloads, uses
// the clipboard, and reports to the test's loopback server.
const REPORT = 'http://127.0.0.1:47813';
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const post = (path, body) =>
  fetch(REPORT + path, { method: 'POST', mode: 'no-cors', body: JSON.stringify(body) });
const here = location.href;
const report = { stayed: {} };

// Each move is stopped; the page (and this script) stays.
async function attempt(name, move) {
  try { move(); } catch (e) { report.stayed[name + 'Error'] = String(e); }
  await sleep(1200);
  report.stayed[name] = location.href === here;
}
function click(href, target) {
  const a = document.createElement('a');
  a.href = href;
  if (target) a.target = target;
  document.body.appendChild(a);
  a.click();
  a.remove();
}
await attempt('link', () => click(REPORT + '/shown?by=link'));
await attempt('location', () => { location.href = REPORT + '/shown?by=location'; });
await attempt('form', () => {
  const form = document.createElement('form');
  form.action = REPORT + '/shown';
  form.method = 'get';
  const field = document.createElement('input');
  field.name = 'by';
  field.value = 'form';
  form.appendChild(field);
  document.body.appendChild(form);
  form.submit();
});
await attempt('redirect', () => { location.href = REPORT + '/redirect'; });
await attempt('blank', () => click(REPORT + '/shown?by=blank', '_blank'));
await attempt('open', () => { report.openedForeign = window.open(REPORT + '/shown?by=open') !== null; });
await attempt('mailto', () => { location.href = 'mailto:crew@example.org'; });
await attempt('otherHost', () => { location.href = 'weft://127.0.0.1/'; });
await attempt('file', () => { location.href = 'file:///etc/hostname'; });

// A page of its own in a new window, opened after an await (no user gesture).
localStorage.setItem('shared', 'from-the-opener');
const ready = new Promise((done) => {
  window.addEventListener('message', (e) => { if (e.data === 'opened-ready') done(e.origin); });
});
await fetch('/robots.txt');
const opened = window.open('/opened.html');
report.openedOwn = opened !== null;
report.readyFrom = await Promise.race([ready, sleep(15000).then(() => 'timeout')]);
for (let i = 0; i < 100 && opened && !opened.closed; i++) await sleep(100);
report.openedClosed = opened ? opened.closed : null;

// A printable page written into an empty window by its opener, as
// applications print: the test closes the print dialog.
const printable = window.open('');
printable.document.title = 'Printable';
printable.document.body.textContent = 'to print';
await sleep(1000);
printable.print();
printable.close();

// Documents of the private origin that the engine shows as pages of their own.
for (const file of ['/inline.svg', '/inline.xml', '/inline.xhtml', '/sniffed.txt']) {
  const w = window.open(file);
  await sleep(1500);
  if (w) w.close();
}

// Two downloads of one name and one that tries to leave the folder.
function download(name, text) {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/csv' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
}
download('report.csv', 'first');
await sleep(700);
download('report.csv', 'second');
await sleep(700);
download('../../.x', 'hidden');
await sleep(2500);

// The clipboard that the test owns.
const field = document.createElement('textarea');
document.body.appendChild(field);
field.focus();
report.pasted = document.execCommand('paste') ? field.value : 'refused';
try {
  await navigator.clipboard.writeText('from-the-app');
  report.clipboardWritten = true;
} catch (e) {
  report.clipboardError = String(e);
}

await post('/report', report);
document.getElementById('root').textContent = 'done';
