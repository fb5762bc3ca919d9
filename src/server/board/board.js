// The board page: every text from the server is put in with textContent, never as markup.
'use strict';
(function () {
  const TEXTS = {
    en: {
      title: 'Deadlanes leaderboard',
      normal: 'Board',
      gold: 'Gold board',
      search: 'Search by name',
      searchButton: 'Search',
      rank: '#',
      country: 'Country',
      name: 'Name',
      day: 'Day',
      income: 'Income',
      kills: 'Kills',
      loading: 'Loading\u2026',
      failed: 'The board could not be loaded. Try again in a moment.',
      empty: 'Nobody is on this board yet.',
      found: 'Players whose name holds \u201c{q}\u201d',
      none: 'No player on this board has such a name.',
      noPlayer: 'This player is not on the board.',
      back: 'Back to the board',
      campaign: 'Current campaign',
      reached: 'Day reached',
      total: 'Total income',
      chart: 'Income and kills per day',
      days: 'Days of the campaign',
    },
    de: {
      title: 'Deadlanes-Bestenliste',
      normal: 'Bestenliste',
      gold: 'Gold-Bestenliste',
      search: 'Nach Namen suchen',
      searchButton: 'Suchen',
      rank: '#',
      country: 'Land',
      name: 'Name',
      day: 'Tag',
      income: 'Einnahmen',
      kills: 'Erledigt',
      loading: 'L\u00e4dt\u2026',
      failed: 'Die Bestenliste konnte nicht geladen werden. Versuche es gleich noch einmal.',
      empty: 'Auf dieser Bestenliste steht noch niemand.',
      found: 'Spieler, deren Name \u201e{q}\u201c enth\u00e4lt',
      none: 'Auf dieser Bestenliste hat niemand so einen Namen.',
      noPlayer: 'Dieser Spieler steht nicht auf der Bestenliste.',
      back: 'Zur\u00fcck zur Bestenliste',
      campaign: 'Laufende Kampagne',
      reached: 'Erreichter Tag',
      total: 'Gesamteinnahmen',
      chart: 'Einnahmen und erledigte Zombies pro Tag',
      days: 'Tage der Kampagne',
    },
  };
  const lang = document.documentElement.lang === 'de' ? 'de' : 'en';
  const T = TEXTS[lang];
  const numbers = new Intl.NumberFormat(lang === 'de' ? 'de-DE' : 'en-US');
  const money = (v) => '$' + numbers.format(v);
  const params = new URLSearchParams(location.search);
  const type = params.get('type') === 'gold' ? 'gold' : 'normal';
  const main = document.getElementById('main');
  const started = performance.now();

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }

  function svg(tag, attrs) {
    const e = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (const k in attrs) e.setAttribute(k, String(attrs[k]));
    return e;
  }

  // A country code's flag from the regional indicator letters; nothing for anything else.
  function flagOf(code) {
    if (typeof code !== 'string' || !/^[A-Za-z]{2}$/.test(code)) return '';
    const up = code.toUpperCase();
    return String.fromCodePoint(0x1f1e6 + up.charCodeAt(0) - 65, 0x1f1e6 + up.charCodeAt(1) - 65);
  }

  function link(query, text, className) {
    const a = el('a', className, text);
    a.href = '/?' + new URLSearchParams(query).toString();
    return a;
  }

  function done(state) {
    document.body.dataset.state = state;
    document.body.dataset.loadedMs = String(Math.round(performance.now() - started));
  }

  function status(text, state) {
    main.replaceChildren(el('p', 'status', text));
    done(state);
  }

  async function fetchJson(url) {
    const r = await fetch(url, { headers: { Accept: 'application/json' } });
    if (!r.ok && r.status !== 404) throw new Error('HTTP ' + r.status);
    return r.json();
  }

  function header() {
    document.title = T.title;
    document.getElementById('title').textContent = T.title;
    const tabs = document.getElementById('tabs');
    const onBoard = !params.has('player');
    tabs.replaceChildren(
      link({}, T.normal, onBoard && type === 'normal' ? 'current' : ''),
      link({ type: 'gold' }, T.gold, 'gold' + (onBoard && type === 'gold' ? ' current' : '')),
    );
    const q = document.getElementById('q');
    q.placeholder = T.search;
    q.setAttribute('aria-label', T.search);
    q.value = params.get('q') || '';
    document.getElementById('searchType').value = type;
    document.getElementById('searchButton').textContent = T.searchButton;
  }

  function boardTable(rows) {
    const table = el('table', 'board');
    const head = el('tr');
    head.append(el('th', 'num', T.rank), el('th', 'flagCol', T.country), el('th', '', T.name),
      el('th', 'num', T.day), el('th', 'num', T.income));
    const thead = el('thead');
    thead.append(head);
    table.append(thead);
    const body = el('tbody');
    for (const r of rows) {
      const tr = el('tr', r.rank <= 3 ? 'top' : '');
      const flag = el('td', 'flagCell');
      flag.append(el('span', 'flag', flagOf(r.flag)), el('span', 'code', r.flag));
      const name = el('td', 'name');
      name.append(link({ player: r.playerGuid }, r.playerName));
      tr.append(el('td', 'num rank', r.rank), flag, name, el('td', 'num day', r.day),
        el('td', 'num income', money(r.totalIncome)));
      body.append(tr);
    }
    table.append(body);
    return table;
  }

  async function showBoard() {
    status(T.loading, 'loading');
    const j = await fetchJson('/game/zub//api.php?action=GetRanking&type=' + type);
    const rows = (j.data || []).map((r, i) => Object.assign({ rank: i + 1 }, r));
    if (rows.length === 0) return status(T.empty, 'board');
    main.replaceChildren(boardTable(rows));
    done('board');
  }

  async function showSearch(q) {
    status(T.loading, 'loading');
    const j = await fetchJson('/board/search?' + new URLSearchParams({ type, q }).toString());
    const title = el('h2', '', T.found.replace('{q}', q));
    if (!j.data || j.data.length === 0) {
      main.replaceChildren(title, el('p', 'status', T.none));
    } else {
      main.replaceChildren(title, boardTable(j.data));
    }
    done('search');
  }

  // Income as bars and kills as a line over the days, each on its own scale.
  function chart(days) {
    const w = 720, h = 260, left = 80, right = 48, top = 14, bottom = 30;
    const box = svg('svg', { viewBox: `0 0 ${w} ${h}`, role: 'img', 'aria-label': T.chart });
    const most = Math.max(1, ...days.map((d) => d.income));
    const mostKills = Math.max(1, ...days.map((d) => d.kills));
    const span = (w - left - right) / Math.max(1, days.length);
    const y = (v) => top + (h - top - bottom) * (1 - v / most);
    const yk = (v) => top + (h - top - bottom) * (1 - v / mostKills);
    box.append(svg('line', { class: 'axis', x1: left, y1: h - bottom, x2: w - right, y2: h - bottom }));
    const points = [];
    days.forEach((d, i) => {
      const x = left + i * span;
      const bar = svg('rect', {
        class: 'bar', x: x + span * 0.15, y: y(d.income), width: span * 0.7,
        height: Math.max(0, h - bottom - y(d.income)),
      });
      const tip = svg('title', {});
      tip.textContent = `${T.day} ${d.day}: ${money(d.income)}, ${T.kills} ${d.kills}`;
      bar.append(tip);
      box.append(bar);
      points.push(`${x + span / 2},${yk(d.kills)}`);
      box.append(svg('circle', { class: 'killsDot', cx: x + span / 2, cy: yk(d.kills), r: 3 }));
      const every = Math.ceil(days.length / 12);
      if (i % every === 0) {
        const label = svg('text', { x: x + span / 2, y: h - 10, 'text-anchor': 'middle' });
        label.textContent = String(d.day);
        box.append(label);
      }
    });
    box.append(svg('polyline', { class: 'killsLine', points: points.join(' ') }));
    const incomeTop = svg('text', { x: left - 6, y: top + 10, 'text-anchor': 'end' });
    incomeTop.textContent = money(most);
    const killsTop = svg('text', { x: w - right + 6, y: top + 10 });
    killsTop.textContent = String(mostKills);
    box.append(incomeTop, killsTop);
    const wrap = el('div', 'chart');
    const legend = el('div', 'legend');
    const a = el('span'), b = el('span');
    a.append(el('span', 'swatch income'), T.income);
    b.append(el('span', 'swatch kills'), T.kills);
    legend.append(a, b);
    wrap.append(box, legend);
    return wrap;
  }

  async function showPlayer(id) {
    status(T.loading, 'loading');
    const j = await fetchJson('/board/player?' + new URLSearchParams({ id }).toString());
    if (!j.found) return status(T.noPlayer, 'player');
    const title = el('h2', 'playerName');
    title.append(el('span', 'flag', flagOf(j.flag)), document.createTextNode(j.playerName));
    const last = j.days.length ? j.days[j.days.length - 1] : { day: 0, total: 0 };
    const summary = el('div', 'summary');
    for (const [label, value] of [[T.reached, last.day], [T.total, money(last.total)]]) {
      const s = el('span', '', label + ' ');
      s.append(el('b', '', value));
      summary.append(s);
    }
    const table = el('table', 'days');
    const head = el('tr');
    head.append(el('th', 'num', T.day), el('th', 'num', T.income), el('th', 'num', T.kills));
    const thead = el('thead');
    thead.append(head);
    table.append(thead);
    const body = el('tbody');
    for (const d of j.days.slice().reverse()) {
      const tr = el('tr');
      tr.append(el('td', 'num', d.day), el('td', 'num', money(d.income)), el('td', 'num', d.kills));
      body.append(tr);
    }
    table.append(body);
    main.replaceChildren(link({}, '\u2190 ' + T.back, 'back'), title, el('p', 'status', T.campaign),
      summary, el('h2', '', T.chart), chart(j.days), el('h2', '', T.days), table);
    done('player');
  }

  header();
  const run = params.has('player') ? showPlayer(params.get('player'))
    : params.get('q') ? showSearch(params.get('q')) : showBoard();
  run.catch(() => status(T.failed, 'failed'));
})();
