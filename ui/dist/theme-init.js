// Sets the theme class and root font size before the first paint.
(function () {
  try {
    var theme = localStorage.getItem('reelmark_theme');
    var size = localStorage.getItem('reelmark_font_size');
    var root = document.documentElement;
    root.classList.add(theme === 'dark' ? 'dark' : 'light');
    var scale = { normal: '100%', large: '115%', xlarge: '130%' }[size];
    if (scale) root.style.fontSize = scale;
  } catch (e) {}
})();
