// The page's side of the media center. It posts messages to the scripts through the window's message
// handler and receives their replies and pushes in app.receive_messages. Everything shown from data
// either comes as HTML the scripts escaped (the library grid) or is set as text here.
(function () {
  'use strict';

  var bridge = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.mainMessageHandler;
  var nextRequest = 1;
  var state = {
    search: '',
    sort: 'title',
    mode: 'single',
    playing: false,
    paused: false,
    item: null,
    time: 0,
    total: 0,
    seeking: false,
    fullscreen: false
  };

  function post(message) {
    message.request_id = String(nextRequest++);
    if (bridge) bridge.postMessage(message);
    return message.request_id;
  }

  // Values come as they are, as {json_values: encoded} (the host's fallback form) or as the encoded
  // text itself ("send_result"): Base64 of the percent-encoded JSON text.
  function decode(encoded) {
    var bytes = atob(encoded);
    var text = decodeURIComponent(bytes);
    try { return JSON.parse(text); } catch (e) { return null; }
  }
  function valueOf(data) {
    if (typeof data === 'string') return decode(data);
    if (data && typeof data.json_values === 'string') {
      var inner = decode(data.json_values);
      return inner && inner.data !== undefined ? inner.data : inner;
    }
    return data;
  }

  function formatTime(seconds) {
    seconds = Math.max(0, Math.floor(Number(seconds) || 0));
    var h = Math.floor(seconds / 3600), m = Math.floor((seconds % 3600) / 60), s = seconds % 60;
    var two = function (n) { return (n < 10 ? '0' : '') + n; };
    return h > 0 ? h + ':' + two(m) + ':' + two(s) : m + ':' + two(s);
  }

  // ---- library ----
  var searchTimer = null;
  // Replies may come back out of order (a large library takes longer to build than a small one that
  // was asked for after it): only the reply to the latest request is shown.
  var latestLibraryRequest = null;
  function requestLibrary() {
    latestLibraryRequest = post({type: 'library', search: state.search, sort: state.sort});
  }
  function showLibrary(reply) {
    var grid = document.getElementById('library-grid');
    grid.innerHTML = typeof reply.html === 'string' ? reply.html : '';
    var count = Number(reply.count) || 0;
    document.getElementById('library-count').textContent =
        count === 1 ? '1 film' : count + ' films';
    document.getElementById('library-empty').hidden = count > 0 || state.search.length > 0;
  }

  // ---- progress ----
  var progressTimer = null;
  function showProgress(message) {
    var bar = document.getElementById('progress');
    var label = bar.querySelector('.label');
    var fill = bar.querySelector('.fill');
    clearTimeout(progressTimer);
    bar.hidden = false;
    if (message.phase === 'done') {
      bar.classList.remove('indeterminate');
      fill.style.width = '100%';
      label.textContent = 'Library up to date';
      progressTimer = setTimeout(function () { bar.hidden = true; }, 1200);
      return;
    }
    var total = Number(message.total) || 0;
    if (message.phase === 'searching' || total === 0) {
      bar.classList.add('indeterminate');
      label.textContent = message.label || 'Searching the media folders…';
    } else {
      bar.classList.remove('indeterminate');
      fill.style.width = Math.min(100, 100 * Number(message.done) / total) + '%';
      label.textContent = (message.label || 'Indexing') + ' ' + message.done + ' / ' + total;
    }
  }

  // ---- player ----
  var player = document.getElementById('player');
  var timeTimer = null;
  function openPlayer(item) {
    state.item = item;
    state.playing = true;
    state.paused = false;
    state.time = 0;
    state.total = 0;
    player.querySelector('.title').textContent = item.title;
    player.hidden = false;
    document.body.classList.add('playing');
    updatePlayer();
    post({type: 'play_item', path: item.path, id: item.id, mode: state.mode});
    clearInterval(timeTimer);
    timeTimer = setInterval(function () {
      if (!state.playing) return;
      post({type: 'time'});
      if (!state.total) post({type: 'total_time'});
    }, 500);
    app.controls.display_controls();
  }
  function closePlayer() {
    if (!state.playing) return;
    state.playing = false;
    clearInterval(timeTimer);
    post({type: 'close_player'});
    if (state.fullscreen) toggleFullscreen();
    player.hidden = true;
    document.body.classList.remove('playing', 'controls-hidden');
    var focused = state.item && document.querySelector('.library-item[data-id="' + CSS.escape(String(state.item.id)) + '"]');
    if (focused) focused.focus();
  }
  function togglePause() {
    if (!state.playing) return;
    state.paused = !state.paused;
    post({type: state.paused ? 'pause' : 'play'});
    updatePlayer();
  }
  function seekTo(seconds) {
    if (!state.playing) return;
    var limit = state.total > 0 ? state.total : seconds;
    state.time = Math.max(0, Math.min(limit, seconds));
    post({type: 'set_time', time: state.time});
    updatePlayer();
  }
  function setVolume(volume) {
    volume = Math.max(0, Math.min(100, Math.round(volume)));
    player.querySelector('.volume').value = volume;
    post({type: 'set_volume', volume: volume});
  }
  function updatePlayer() {
    player.querySelector('.play-pause').innerHTML = state.paused ? '&#9654;' : '&#10074;&#10074;';
    player.querySelector('.current').textContent = formatTime(state.time);
    player.querySelector('.total').textContent = formatTime(state.total);
    var seek = player.querySelector('.seek');
    seek.max = String(state.total || 0);
    if (!state.seeking) seek.value = String(state.time);
  }
  // The window toggles; it tells the page with app.fullscreen() and app.exit_fullscreen().
  function toggleFullscreen() {
    post({type: 'toggle_fullscreen'});
  }

  // ---- screens ----
  function chooseMode(mode) {
    state.mode = mode;
    document.body.classList.remove('mode-single', 'mode-grid', 'mode-strip');
    document.body.classList.add('mode-' + mode);
    $('#screen-modes button').each(function () {
      this.classList.toggle('active', this.getAttribute('data-mode') === mode);
    });
    post({type: 'choose_screens', mode: mode});
    post({type: 'set_display', screen_mode: mode});
  }

  // ---- settings ----
  function openSettings() {
    document.getElementById('settings').hidden = false;
    post({type: 'media_folders'});
    post({type: 'display_settings'});
    post({type: 'remote_access'});
    document.querySelector('#settings .close').focus();
  }
  function closeSettings() {
    document.getElementById('settings').hidden = true;
  }
  function showFolders(reply) {
    var list = document.getElementById('folders');
    list.textContent = '';
    (reply.folders || []).forEach(function (folder) {
      var row = document.createElement('li');
      var path = document.createElement('span');
      path.className = 'path';
      path.textContent = folder;
      var remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Remove';
      remove.addEventListener('click', function () { post({type: 'remove_media_folder', path: folder}); });
      row.appendChild(path);
      row.appendChild(remove);
      list.appendChild(row);
    });
    var unused = (reply.suggestions || []).filter(function (s) { return (reply.folders || []).indexOf(s) < 0; });
    document.getElementById('suggestions').textContent = unused.length ? 'Also found: ' + unused.join(', ') : '';
  }
  function applyDisplay(settings) {
    if (settings.theme) {
      document.body.classList.toggle('theme-light', settings.theme === 'light');
      document.getElementById('theme').value = settings.theme;
    }
    if (settings.zoom) {
      document.getElementById('zoom').value = settings.zoom;
      document.getElementById('zoom-value').textContent = settings.zoom + '%';
      document.documentElement.style.zoom = String(Number(settings.zoom) / 100);
    }
    if (settings.screen_mode && settings.screen_mode !== state.mode) chooseMode(settings.screen_mode);
  }

  function applyRemote(settings) {
    document.getElementById('remote-enabled').checked = Number(settings.enabled) === 1;
    if (settings.port) document.getElementById('remote-port').value = String(settings.port);
  }

  function showNotice(text) {
    var notice = document.getElementById('notice');
    notice.querySelector('.text').textContent = text;
    notice.hidden = false;
    notice.querySelector('button').focus();
  }

  // ---- what the host and the scripts call ----
  var app = window.app = {
    receive_messages: function (data) {
      var message = valueOf(data);
      if (!message || typeof message !== 'object') return;
      if (Array.isArray(message)) { message.forEach(function (m) { app.receive_messages(m); }); return; }
      switch (message.type) {
        case 'library':
          if (message.request_id === undefined || String(message.request_id) === latestLibraryRequest) showLibrary(message);
          break;
        case 'library_changed': requestLibrary(); break;
        case 'indexing_progress': showProgress(message); break;
        case 'media_folders': case 'add_media_folder': case 'remove_media_folder': showFolders(message); break;
        case 'display_settings': case 'set_display': applyDisplay(message); break;
        case 'remote_access': case 'set_remote_access': applyRemote(message); break;
        case 'time':
          if (typeof message.time === 'number') { state.time = message.time; updatePlayer(); }
          break;
        case 'total_time':
          if (typeof message.total_time === 'number') { state.total = message.total_time; updatePlayer(); }
          break;
        case 'player_state':
          if (typeof message.time === 'number') state.time = message.time;
          if (typeof message.total_time === 'number') state.total = message.total_time;
          if (typeof message.paused === 'number' || typeof message.paused === 'boolean') state.paused = !!message.paused;
          updatePlayer();
          break;
        default: break;
      }
    },
    fullscreen: function () {
      state.fullscreen = true;
      document.body.classList.add('fullscreen');
    },
    exit_fullscreen: function () {
      state.fullscreen = false;
      document.body.classList.remove('fullscreen');
    },
    controls: {
      display_controls: function () { document.body.classList.remove('controls-hidden'); },
      hide_controls: function () { if (state.playing) document.body.classList.add('controls-hidden'); }
    },
    main_settings: {
      quit_warning: function () {
        showNotice('The library is being indexed. Quit again when it is done, or wait a moment.');
      }
    },
    // For tests and remote tools: the page's own state.
    state: function () { return JSON.parse(JSON.stringify(state)); }
  };

  // ---- events ----
  $(function () {
    $('#search').on('input', function () {
      state.search = this.value;
      clearTimeout(searchTimer);
      searchTimer = setTimeout(requestLibrary, 150);
    });
    $('#sort').on('change', function () { state.sort = this.value; requestLibrary(); });
    $('#screen-modes').on('click', 'button', function () { chooseMode(this.getAttribute('data-mode')); });
    $('#open-settings').on('click', openSettings);
    $('#settings .close').on('click', closeSettings);
    $('#settings').on('click', function (event) { if (event.target === this) closeSettings(); });
    $('#add-folder').on('click', function () { post({type: 'add_media_folder'}); });
    $('#reindex').on('click', function () { post({type: 'reindex'}); });
    $('#zoom').on('input', function () {
      document.getElementById('zoom-value').textContent = this.value + '%';
      document.documentElement.style.zoom = String(Number(this.value) / 100);
      post({type: 'set_display', zoom: Number(this.value)});
    });
    $('#theme').on('change', function () {
      document.body.classList.toggle('theme-light', this.value === 'light');
      post({type: 'set_display', theme: this.value});
    });
    $('#remote-enabled, #remote-port').on('change', function () {
      post({type: 'set_remote_access', enabled: document.getElementById('remote-enabled').checked ? 1 : 0,
            port: Number(document.getElementById('remote-port').value)});
    });
    $('#notice .close').on('click', function () { document.getElementById('notice').hidden = true; });

    $('#library-grid').on('click keydown', '.library-item', function (event) {
      if (event.type === 'keydown' && event.key !== 'Enter') return;
      var title = this.querySelector('.title');
      openPlayer({id: this.getAttribute('data-id'), path: this.getAttribute('data-path'),
                  title: title ? title.textContent : ''});
    });
    $(player).on('click', '.play-pause', togglePause);
    $(player).on('click', '.fullscreen', toggleFullscreen);
    $(player).on('click', '.own-window', function () { post({type: 'extend_to_window'}); });
    $(player).on('click', '.close', closePlayer);
    $(player).find('.seek')
        .on('input', function () { state.seeking = true; player.querySelector('.current').textContent = formatTime(this.value); })
        .on('change', function () { state.seeking = false; seekTo(Number(this.value)); });
    $(player).find('.volume').on('input', function () { setVolume(Number(this.value)); });
    $(document).on('mousemove', function () { if (state.playing) app.controls.display_controls(); });

    $(document).on('keydown', function (event) {
      var typing = /^(INPUT|SELECT|TEXTAREA)$/.test(event.target.tagName) && event.target.type !== 'range';
      if (event.key === 'Escape') {
        if (!document.getElementById('notice').hidden) document.getElementById('notice').hidden = true;
        else if (!document.getElementById('settings').hidden) closeSettings();
        else if (state.fullscreen) toggleFullscreen();
        else if (state.playing) closePlayer();
        else if (typing) event.target.blur();
        event.preventDefault();
        return;
      }
      if (typing || !state.playing) return;
      app.controls.display_controls();
      switch (event.key) {
        case ' ': togglePause(); break;
        case 'ArrowLeft': seekTo(state.time - 10); break;
        case 'ArrowRight': seekTo(state.time + 10); break;
        case 'ArrowUp': setVolume(Number(player.querySelector('.volume').value) + 5); break;
        case 'ArrowDown': setVolume(Number(player.querySelector('.volume').value) - 5); break;
        case 'f': case 'F': toggleFullscreen(); break;
        default: return;
      }
      event.preventDefault();
    });

    requestLibrary();
    post({type: 'display_settings'});
  });
})();
