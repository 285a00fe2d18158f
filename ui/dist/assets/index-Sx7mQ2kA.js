// Stand-in entry module: shows that scripts run and storage works.
const status = document.getElementById('status');
let runs = 0;
try {
  runs = Number(localStorage.getItem('kestrel_standin_runs') || '0') + 1;
  localStorage.setItem('kestrel_standin_runs', String(runs));
} catch (e) {
  runs = 0;
}
if (status) {
  status.textContent = runs > 0 ? `Ready. Opened ${runs} time${runs === 1 ? '' : 's'}.` : 'Ready.';
}
