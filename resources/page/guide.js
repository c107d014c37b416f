// The television guide: channels with what is on now and next, a channel's schedule for a day picked in
// the month calendar, and making, renaming, reordering and deleting channels. It talks to the scripts
// through the same message handler as the rest of the page and takes its replies before the page does.
(function () {
  'use strict';

  var bridge = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.mainMessageHandler;
  var nextRequest = 1;
  var guide = {channels: [], selected: null, date: null, year: null, month: null};
  var mine = ['channels', 'create_channel', 'rename_channel', 'move_channel', 'delete_channel', 'set_channel_items',
              'channel_schedule', 'tv_calendar', 'play_channel'];

  function post(message) {
    message.request_id = 'guide-' + nextRequest++;
    if (bridge) bridge.postMessage(message);
  }

  function decode(encoded) {
    try { return JSON.parse(decodeURIComponent(atob(encoded))); } catch (e) { return null; }
  }
  function valueOf(data) {
    if (typeof data === 'string') return decode(data);
    if (data && typeof data.json_values === 'string') {
      var inner = decode(data.json_values);
      return inner && inner.data !== undefined ? inner.data : inner;
    }
    return data;
  }

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;  // data is always text, never markup
    return node;
  }
  function button(text, title, onClick) {
    var node = element('button', '', text);
    node.type = 'button';
    if (title) node.title = title;
    node.addEventListener('click', onClick);
    return node;
  }
  function isEntry(value) { return value && typeof value === 'object'; }
  function today() {
    var now = new Date();
    return now.getFullYear() + '-' + String(now.getMonth() + 1).padStart(2, '0') + '-' + String(now.getDate()).padStart(2, '0');
  }

  function showChannels(channels) {
    guide.channels = channels || [];
    var list = document.getElementById('guide-channels');
    list.textContent = '';
    guide.channels.forEach(function (channel, index) {
      var row = element('li', 'channel' + (String(channel.id) === String(guide.selected) ? ' selected' : ''));
      var name = button(channel.name, 'Show the schedule', function () { select(channel.id); });
      name.className = 'name';
      row.appendChild(name);
      var now = element('span', 'now');
      if (isEntry(channel.now)) {
        now.appendChild(element('b', '', channel.now.start + ' ' + channel.now.title));
        var bar = element('span', 'elapsed');
        var fill = element('span', 'fill');
        fill.style.width = Math.min(100, 100 * Number(channel.now.position) / Math.max(1, Number(channel.now.duration))) + '%';
        bar.appendChild(fill);
        now.appendChild(bar);
      } else {
        now.textContent = 'Off air';
      }
      row.appendChild(now);
      row.appendChild(element('span', 'next', isEntry(channel.next) ? channel.next.start + ' ' + channel.next.title : ''));
      var tools = element('span', 'tools');
      tools.appendChild(button('▶', 'Tune in', function () { post({type: 'play_channel', id: channel.id}); }));
      tools.appendChild(button('↑', 'Move up', function () { post({type: 'move_channel', id: channel.id, place: Math.max(1, index)}); }));
      tools.appendChild(button('↓', 'Move down', function () { post({type: 'move_channel', id: channel.id, place: index + 2}); }));
      tools.appendChild(button('✎', 'Rename', function () {
        var name = window.prompt('New name of the channel', channel.name);
        if (name && name.trim()) post({type: 'rename_channel', id: channel.id, name: name.trim()});
      }));
      tools.appendChild(button('✕', 'Delete', function () {
        if (window.confirm('Delete the channel ' + channel.name + '?')) post({type: 'delete_channel', id: channel.id});
      }));
      row.appendChild(tools);
      list.appendChild(row);
    });
    document.getElementById('guide-empty').hidden = guide.channels.length > 0;
  }

  function select(id) {
    guide.selected = id;
    showChannels(guide.channels);
    post({type: 'channel_schedule', id: id, date: guide.date || today()});
  }

  function showSchedule(reply) {
    var title = document.getElementById('guide-schedule-title');
    title.textContent = reply.name + ' · ' + reply.date;
    var list = document.getElementById('guide-schedule');
    list.textContent = '';
    (reply.entries || []).forEach(function (entry) {
      var row = element('li');
      row.appendChild(element('span', 'time', (entry.day !== reply.date ? entry.day + ' ' : '') + entry.start + '–' + entry.end));
      row.appendChild(element('span', 'title', entry.title));
      list.appendChild(row);
    });
    if (!(reply.entries || []).length) list.appendChild(element('li', 'empty', 'Nothing on this day'));
  }

  function showCalendar(reply) {
    var grid = reply.grid || {};
    guide.year = Number(grid.setYear);
    guide.month = Number(grid.setMonth);
    document.getElementById('guide-month').textContent =
        new Date(guide.year, guide.month - 1, 1).toLocaleDateString(undefined, {year: 'numeric', month: 'long'});
    var body = document.getElementById('guide-calendar');
    body.textContent = '';
    (grid.monthDays || []).forEach(function (week) {
      var row = element('tr');
      week.forEach(function (day) {
        var cell = element('td');
        if (Number(day.currentMonth) === 1) {
          var date = guide.year + '-' + String(guide.month).padStart(2, '0') + '-' + String(day.date).padStart(2, '0');
          var pick = button(String(day.date), date, function () {
            guide.date = date;
            if (guide.selected !== null) post({type: 'channel_schedule', id: guide.selected, date: date});
            showCalendar(reply);
          });
          if (date === reply.today) pick.classList.add('today');
          if (date === (guide.date || reply.today)) pick.classList.add('chosen');
          cell.appendChild(pick);
        } else {
          cell.appendChild(element('span', 'other', String(day.date)));
        }
        row.appendChild(cell);
      });
      body.appendChild(row);
    });
  }

  function showError(message) {
    var line = document.getElementById('guide-error');
    line.textContent = message.error || '';
    line.hidden = !message.error;
  }

  // The weekdays in the user's language, Monday first as the calendar's weeks run (1 January 2024 was a Monday).
  function showWeekdays() {
    var row = document.getElementById('guide-weekdays');
    if (row.childNodes.length) return;
    for (var day = 1; day <= 7; day++) {
      row.appendChild(element('th', '', new Date(2024, 0, day).toLocaleDateString(undefined, {weekday: 'short'})));
    }
  }

  function open() {
    showWeekdays();
    document.getElementById('guide').hidden = false;
    post({type: 'channels'});
    post({type: 'tv_calendar'});
  }
  function close() { document.getElementById('guide').hidden = true; }

  // A new channel of the films the library shows now, in their order.
  function createChannel() {
    var ids = Array.prototype.map.call(document.querySelectorAll('#library-grid .library-item'), function (item) {
      return Number(item.getAttribute('data-id'));
    });
    if (!ids.length) { showError({error: 'The library shows no films to make a channel of.'}); return; }
    var name = window.prompt('Name of the new channel (of the ' + ids.length + ' films shown)', 'My channel');
    if (name && name.trim()) post({type: 'create_channel', name: name.trim(), items: ids});
  }

  // Replies about channels come here first; everything goes on to the page.
  function wrap() {
    var app = window.app;
    if (!app || app.guide) return;
    var pageReceive = app.receive_messages;
    app.receive_messages = function (data) {
      var message = valueOf(data);
      if (message && typeof message === 'object' && !Array.isArray(message)) {
        var type = message.type === 'error' ? message.request : message.type;
        if (mine.indexOf(type) >= 0 || message.type === 'channels_changed') {
          showError(message.type === 'error' ? message : {});
          if (message.channels) showChannels(message.channels);
          if (message.type === 'channel_schedule') showSchedule(message);
          if (message.type === 'tv_calendar') showCalendar(message);
        }
      }
      return pageReceive.call(app, data);
    };
    app.guide = {open: open, close: close, state: function () { return JSON.parse(JSON.stringify(guide)); }};
  }

  wrap();
  document.addEventListener('DOMContentLoaded', wrap);
  document.addEventListener('DOMContentLoaded', function () {
    document.getElementById('open-guide').addEventListener('click', open);
    document.querySelector('#guide .close').addEventListener('click', close);
    document.getElementById('guide-new').addEventListener('click', createChannel);
    document.getElementById('guide-previous').addEventListener('click', function () {
      post({type: 'tv_calendar', year: guide.month === 1 ? guide.year - 1 : guide.year, month: guide.month === 1 ? 12 : guide.month - 1});
    });
    document.getElementById('guide-next').addEventListener('click', function () {
      post({type: 'tv_calendar', year: guide.month === 12 ? guide.year + 1 : guide.year, month: guide.month === 12 ? 1 : guide.month + 1});
    });
    document.getElementById('guide').addEventListener('keydown', function (event) {
      if (event.key === 'Escape') { event.stopPropagation(); close(); }
    });
  });
}());
