// A page of the application in a window that another of its pages opened.
const REPORT = 'http://127.0.0.1:47813';
let title;
try {
  title = { ok: true, value: await window.__shell.invoke('plugin:window|title') };
} catch (e) {
  title = { ok: false, error: String(e && e.message || e) };
}
const report = {
  storage: localStorage.getItem('shared'),
  hasOpener: window.opener !== null,
  openerOrigin: window.opener ? window.opener.location.origin : null,
  title,
};
window.opener.postMessage('opened-ready', location.origin);
await fetch(REPORT + '/opened-report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(report) });
// Shown long enough for the test to find the window; then the print dialog,
// which the test closes, and the window closes itself.
setTimeout(() => {
  window.print();
  window.close();
}, 2000);
