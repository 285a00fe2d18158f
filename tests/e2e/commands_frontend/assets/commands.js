// Calls each command the test lists, in its order, and reports every answer.
const SERVER = 'http://127.0.0.1:47812';
const calls = await (await fetch(SERVER + '/calls')).json();
const results = {};
for (const { key, args } of calls) {
  try {
    results[key] = { ok: true, value: await window.__shell.invoke(key, args) };
  } catch (e) {
    results[key] = { ok: false, error: String((e && e.message) || e) };
  }
}
await fetch(SERVER + '/results', { method: 'POST', mode: 'no-cors', body: JSON.stringify(results) });
document.getElementById('root').textContent = 'done';
