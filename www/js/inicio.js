// Placeholder start module: proves module scripts and vendor libraries load from the table.
const estado = document.getElementById('estado');
estado.textContent = typeof window.Vue === 'function' ? `Vue ${window.Vue.version}` : 'Vue no disponible';
