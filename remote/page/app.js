'use strict';
// The remote control's phone page: pairs once, then reads and changes the
// unit's settings through /api/v1/ and follows every change through the
// events stream.
(function () {
  const T = {
    en: {
      title: 'DSP Link', pair: 'Pair', pairText: 'Enter the pairing code shown in the program (Config › Remote control…) or by dsplink serve.',
      main: 'Main volume', mute: 'Mute', solo: 'Solo', memories: 'Memories', channels: 'Channels', rta: 'Analyser',
      rtaOn: 'Start', rtaOff: 'Stop', recall: 'Recall', cancel: 'Cancel', volume: 'Vol', delay: 'Delay',
      connected: 'connected', notConnected: 'no unit', serverLost: 'server lost', notOnUnit: 'not on unit',
      askRecall: 'Recall memory %1? Unsaved edits are replaced (a backup is kept).', wrongCode: 'Wrong code.',
      memory: 'Memory %1', empty: 'empty'
    },
    zh: {
      title: 'DSP Link', pair: '配对', pairText: '请输入程序中（配置 › 远程控制…）或 dsplink serve 显示的配对码。',
      main: '主音量', mute: '静音', solo: '独奏', memories: '记忆', channels: '通道', rta: '频谱分析',
      rtaOn: '开始', rtaOff: '停止', recall: '调用', cancel: '取消', volume: '音量', delay: '延时',
      connected: '已连接', notConnected: '未连接设备', serverLost: '与程序断开', notOnUnit: '未写入设备',
      askRecall: '调用记忆 %1？未保存的修改将被替换（会先备份）。', wrongCode: '配对码错误。',
      memory: '记忆 %1', empty: '空'
    }
  };
  let lang = localStorage.getItem('lang') || ((navigator.language || '').startsWith('zh') ? 'zh' : 'en');
  let token = localStorage.getItem('token') || '';
  let settings = null;
  let state = null;
  let socket = null;
  let rtaOn = false;
  let rtaFrequencies = [];
  let soloBefore = null; // mutes before a solo, by channel
  const $ = (id) => document.getElementById(id);
  const t = (key, arg) => (T[lang][key] || key).replace('%1', arg);

  function applyLanguage() {
    document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
    $('lang').textContent = lang === 'zh' ? 'English' : '中文';
    document.querySelectorAll('[data-t]').forEach((e) => { e.textContent = t(e.dataset.t); });
    $('rtaToggle').textContent = t(rtaOn ? 'rtaOff' : 'rtaOn');
    if (settings) render();
  }

  async function api(method, path, body) {
    const headers = { 'Authorization': 'Bearer ' + token };
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    const r = await fetch('/api/v1/' + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const data = await r.json().catch(() => ({}));
    if (r.status === 401) showPairing();
    if (!r.ok) {
      $('message').textContent = (data.error && data.error.message) || ('HTTP ' + r.status);
      throw new Error('refused');
    }
    $('message').textContent = '';
    return data;
  }

  // One request on its way per control; a newer value waits and replaces older ones.
  const pending = new Map();
  const busy = new Set();
  function send(values) {
    const key = Object.keys(values).sort().join(',');
    pending.set(key, values);
    pump(key);
  }
  function pump(key) {
    if (busy.has(key) || !pending.has(key)) return;
    const values = pending.get(key);
    pending.delete(key);
    busy.add(key);
    api('POST', 'set', { values }).catch(() => {}).finally(() => { busy.delete(key); pump(key); });
  }

  function showPairing() {
    $('pairView').hidden = false;
    $('mainView').hidden = true;
    if (socket) { socket.onclose = null; socket.close(); socket = null; }
  }

  async function pair() {
    $('pairError').textContent = '';
    try {
      const r = await fetch('/api/v1/pair', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                              body: JSON.stringify({ code: $('code').value.trim() }) });
      const data = await r.json();
      if (!r.ok) { $('pairError').textContent = (data.error && data.error.message) || t('wrongCode'); return; }
      token = data.token;
      localStorage.setItem('token', token);
      start();
    } catch (e) { $('pairError').textContent = String(e); }
  }

  function chOf(n) { return settings.channels[n - 1]; }

  function setConnection(text, good) {
    const c = $('conn');
    c.textContent = text;
    c.className = 'conn ' + (good ? 'ok' : 'bad');
  }

  function renderState() {
    if (!state) return;
    setConnection(state.connection === 'connected' ? t('connected') : t('notConnected'), state.connection === 'connected');
    const marks = new Set(state.notOnUnit || []);
    document.querySelectorAll('.mark').forEach((m) => {
      const ch = m.dataset.ch;
      m.hidden = !(marks.has('ch' + ch) || [...marks].some((n) => n.startsWith('ch' + ch + '.')));
    });
    $('mainMark').hidden = !marks.has('mainVolume');
    for (let i = 1; i <= 10; ++i) {
      const b = $('mem-' + i);
      const used = state.scenes[i - 1];
      b.disabled = !used;
      b.classList.toggle('current', state.currentScene === i);
      b.setAttribute('aria-label', t('memory', i) + (used ? '' : ' (' + t('empty') + ')'));
    }
  }

  function fmt(v, digits, unit) { return Number(v).toFixed(digits) + ' ' + unit; }

  function render() {
    $('mainVolume').value = settings.mainVolume;
    $('mainVolumeText').textContent = fmt(settings.mainVolume, 0, 'dB');
    $('mainMute').setAttribute('aria-pressed', String(settings.mainMute));
    const box = $('channels');
    box.textContent = '';
    settings.channels.forEach((c) => {
      const n = c.channel;
      const div = document.createElement('div');
      div.className = 'ch';
      div.innerHTML =
        '<div class="chHead"><span class="chName"></span><span class="mark" hidden></span>' +
        '<button type="button" class="toggle"></button><button type="button" class="solo"></button></div>' +
        '<div class="row"><span class="lbl"></span><input type="range" min="-40" max="6" step="0.5"><output></output></div>' +
        '<div class="row"><span class="lbl"></span><input type="range" min="0" max="10" step="0.01"><output></output></div>';
      div.querySelector('.chName').textContent = 'CH' + n + ' ' + c.name;
      const mark = div.querySelector('.mark');
      mark.dataset.ch = n;
      mark.textContent = t('notOnUnit');
      const [mute, solo] = div.querySelectorAll('button');
      mute.id = 'ch-' + n + '-mute';
      mute.textContent = t('mute');
      mute.setAttribute('aria-label', 'CH' + n + ' ' + t('mute'));
      mute.setAttribute('aria-pressed', String(c.mute));
      mute.onclick = () => send({ ['ch' + n + '.mute']: mute.getAttribute('aria-pressed') !== 'true' });
      solo.id = 'ch-' + n + '-solo';
      solo.textContent = t('solo');
      solo.setAttribute('aria-label', 'CH' + n + ' ' + t('solo'));
      solo.setAttribute('aria-pressed', String(soloBefore !== null && soloBefore.solo === n));
      solo.onclick = () => toggleSolo(n);
      const [vol, del] = div.querySelectorAll('input');
      const [volOut, delOut] = div.querySelectorAll('output');
      const [volLbl, delLbl] = div.querySelectorAll('.lbl');
      volLbl.textContent = t('volume');
      delLbl.textContent = t('delay');
      vol.id = 'ch-' + n + '-volume';
      vol.setAttribute('aria-label', 'CH' + n + ' ' + t('volume'));
      vol.title = '-40…6 dB';
      vol.value = c.volume;
      volOut.id = 'ch-' + n + '-volumeText';
      volOut.textContent = fmt(c.volume, 1, 'dB');
      vol.oninput = () => { volOut.textContent = fmt(vol.value, 1, 'dB'); send({ ['ch' + n + '.volume']: Number(vol.value) }); };
      del.id = 'ch-' + n + '-delay';
      del.setAttribute('aria-label', 'CH' + n + ' ' + t('delay'));
      del.title = '0…10 ms';
      del.value = c.delay;
      delOut.textContent = fmt(c.delay, 2, 'ms');
      del.oninput = () => { delOut.textContent = fmt(del.value, 2, 'ms'); send({ ['ch' + n + '.delay']: Number(del.value) }); };
      box.appendChild(div);
    });
    renderState();
  }

  function toggleSolo(n) {
    const values = {};
    if (soloBefore && soloBefore.solo === n) {
      settings.channels.forEach((c) => { values['ch' + c.channel + '.mute'] = soloBefore.mutes[c.channel]; });
      soloBefore = null;
    } else {
      const mutes = soloBefore ? soloBefore.mutes : {};
      if (!soloBefore) settings.channels.forEach((c) => { mutes[c.channel] = c.mute; });
      soloBefore = { solo: n, mutes };
      settings.channels.forEach((c) => { values['ch' + c.channel + '.mute'] = c.channel !== n; });
    }
    document.querySelectorAll('.solo').forEach((b) => {
      b.setAttribute('aria-pressed', String(soloBefore !== null && b.id === 'ch-' + soloBefore.solo + '-solo'));
    });
    api('POST', 'set', { values }).catch(() => {});
  }

  // A change from any side: the controls follow unless a finger is on them.
  function applyChanged(values) {
    let full = false;
    for (const [name, v] of Object.entries(values)) {
      if (name === 'mainVolume') {
        settings.mainVolume = v;
        if (document.activeElement !== $('mainVolume')) $('mainVolume').value = v;
        $('mainVolumeText').textContent = fmt($('mainVolume').value, 0, 'dB');
        continue;
      }
      if (name === 'mainMute') { settings.mainMute = v; $('mainMute').setAttribute('aria-pressed', String(v)); continue; }
      const m = /^ch(\d+)\.(volume|mute|delay|name)$/.exec(name);
      if (!m) continue;
      const c = chOf(Number(m[1]));
      if (!c) continue;
      c[m[2]] = v;
      const n = m[1];
      if (m[2] === 'mute') $('ch-' + n + '-mute').setAttribute('aria-pressed', String(v));
      else if (m[2] === 'name') full = true;
      else {
        const input = $('ch-' + n + '-' + m[2]);
        if (document.activeElement !== input) input.value = v;
        input.nextElementSibling.textContent = fmt(input.value, m[2] === 'volume' ? 1 : 2, m[2] === 'volume' ? 'dB' : 'ms');
      }
    }
    if (full) render();
  }

  function drawRta(levels) {
    const cv = $('rtaCanvas');
    const g = cv.getContext('2d');
    g.clearRect(0, 0, cv.width, cv.height);
    const w = cv.width / levels.length;
    g.fillStyle = '#3d8bfd';
    levels.forEach((v, i) => {
      const h = Math.max(0, Math.min(100, v)) / 100 * (cv.height - 12);
      g.fillRect(i * w + 0.5, cv.height - 12 - h, w - 1, h);
    });
    g.fillStyle = '#888';
    g.font = '10px sans-serif';
    [100, 1000, 10000].forEach((f) => {
      const i = rtaFrequencies.findIndex((x) => x >= f);
      if (i >= 0) g.fillText(f >= 1000 ? f / 1000 + 'k' : String(f), i * w, cv.height - 1);
    });
  }

  function connectEvents() {
    const ws = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/api/v1/events');
    socket = ws;
    ws.onopen = () => ws.send(JSON.stringify({ token }));
    ws.onmessage = (e) => {
      const m = JSON.parse(e.data);
      if (m.type === 'hello' || m.type === 'settings') {
        if (m.state) state = m.state;
        if (m.rtaFrequencies) rtaFrequencies = m.rtaFrequencies;
        settings = m.settings;
        render();
        if (rtaOn && m.type === 'hello') ws.send(JSON.stringify({ rta: true }));
      } else if (m.type === 'changed') applyChanged(m.values);
      else if (m.type === 'state') { state = m.state; renderState(); }
      else if (m.type === 'rta') drawRta(m.levels);
      else if (m.type === 'error') $('message').textContent = m.message;
    };
    ws.onclose = (e) => {
      if (socket !== ws) return;
      setConnection(t('serverLost'), false);
      if (e.code === 1008) { showPairing(); return; }
      setTimeout(connectEvents, 2000);
    };
  }

  function buildMemories() {
    const box = $('memories');
    for (let i = 1; i <= 10; ++i) {
      const b = document.createElement('button');
      b.type = 'button';
      b.id = 'mem-' + i;
      b.textContent = String(i);
      b.onclick = () => {
        $('confirmText').textContent = t('askRecall', i);
        $('confirmBar').hidden = false;
        $('confirmYes').onclick = () => {
          $('confirmBar').hidden = true;
          api('POST', 'scenes/' + i + '/recall', { confirm: true }).catch(() => {});
        };
      };
      box.appendChild(b);
    }
    $('confirmNo').onclick = () => { $('confirmBar').hidden = true; };
  }

  function start() {
    $('pairView').hidden = true;
    $('mainView').hidden = false;
    connectEvents();
  }

  document.addEventListener('DOMContentLoaded', () => {
    buildMemories();
    // Beside the heading, not in it: a heading's text is replaced with the language.
    const main = $('mainVolume').closest('.card').querySelector('h2');
    const mark = document.createElement('span');
    mark.id = 'mainMark';
    mark.className = 'mark';
    mark.hidden = true;
    mark.dataset.t = 'notOnUnit';
    main.after(mark);
    $('lang').onclick = () => { lang = lang === 'zh' ? 'en' : 'zh'; localStorage.setItem('lang', lang); applyLanguage(); };
    $('pair').onclick = pair;
    $('code').onkeydown = (e) => { if (e.key === 'Enter') pair(); };
    $('mainVolume').oninput = () => {
      $('mainVolumeText').textContent = fmt($('mainVolume').value, 0, 'dB');
      send({ mainVolume: Number($('mainVolume').value) });
    };
    $('mainMute').onclick = () => send({ mainMute: $('mainMute').getAttribute('aria-pressed') !== 'true' });
    $('rtaToggle').onclick = () => {
      rtaOn = !rtaOn;
      $('rtaToggle').setAttribute('aria-pressed', String(rtaOn));
      $('rtaToggle').textContent = t(rtaOn ? 'rtaOff' : 'rtaOn');
      if (socket && socket.readyState === 1) socket.send(JSON.stringify({ rta: rtaOn }));
    };
    applyLanguage();
    if (token) start(); else showPairing();
  });
})();
