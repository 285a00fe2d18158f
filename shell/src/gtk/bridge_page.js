// window.__shell.invoke(key, args) for the application's pages. This world
// holds no way to the shell: each call goes as a DOM event to the shell's
// own script world, the only one that can reach it, and comes back the same way.
(() => {
  const pending = new Map();
  let last = 0;
  document.addEventListener('weft:answer', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const [id, ok] = text.split(':', 2);
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const body = text.slice(id.length + ok.length + 2);
    if (ok !== '1') return call.reject(new Error(body));
    try {
      call.resolve(JSON.parse(body));
    } catch (e) {
      call.reject(new Error('the shell answered with malformed JSON: ' + e.message));
    }
  });
  const invoke = (key, args) => {
    if (typeof key !== 'string') return Promise.reject(new Error('command key must be a string'));
    let message;
    try {
      message = JSON.stringify({ key, args: args === undefined ? null : args });
    } catch (e) {
      return Promise.reject(new Error('arguments must be JSON: ' + e.message));
    }
    const id = String(++last);
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent('weft:invoke', { detail: id + ':' + message }));
    });
  };
  Object.defineProperty(window, '__shell', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
  });
})();
