// Runs in the shell's own script world of the application's top frame, the
// only world where the shell's message handler exists. Passes each call of
// the page's invoke() to the shell as one string of bounded length.
(() => {
  const limit = WEFT_MAX_MESSAGE_BYTES;
  const answer = (id, ok, text) =>
    document.dispatchEvent(
      new CustomEvent('weft:answer', { detail: id + ':' + (ok ? '1' : '0') + ':' + text }));
  // UTF-8 length, counted only when the UTF-16 length leaves a doubt.
  const tooLong = (text) =>
    text.length > limit || (text.length * 3 > limit && new TextEncoder().encode(text).length > limit);
  // The name of the web view this page is shown in, given by the shell once
  // the page has committed; calls made before it arrives wait for it.
  let view = null;
  const waiting = [];
  Object.defineProperty(globalThis, '__weftView', {
    value: (name) => {
      if (view !== null || typeof name !== 'string') return;
      view = name;
      for (const send of waiting.splice(0)) send();
    },
  });
  document.addEventListener('weft:invoke', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const id = text.slice(0, text.indexOf(':'));
    const message = text.slice(id.length + 1);
    if (tooLong(message)) {
      answer(id, false, 'call refused: more than ' + limit + ' bytes');
      return;
    }
    if (view === null) waiting.push(() => send(id, message));
    else send(id, message);
  });
  const send = (id, message) => {
    // Looked up on every call: a handle kept from before stays dead once
    // the shell has registered the handler again.
    const channel = window.webkit && window.webkit.messageHandlers &&
        window.webkit.messageHandlers.WEFT_HANDLER_NAME;
    if (!channel) {
      answer(id, false, 'call refused: the shell does not answer this page');
      return;
    }
    channel.postMessage(view + ':' + message).then(
        (json) => answer(id, true, json),
        (e) => answer(id, false, typeof e === 'string' ? e : (e && e.message) || String(e)));
  };
})();
