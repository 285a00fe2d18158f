window.__themeInit = true;
document.documentElement.classList.add('light');
