// The loudness settings: the level every film is played at, and measuring the library again (the page's
// progress bar shows the measuring).
(function () {
  'use strict';

  var bridge = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.mainMessageHandler;
  var nextRequest = 1;

  function post(message) {
    message.request_id = 'loudness-' + nextRequest++;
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

  function wrap() {
    var app = window.app;
    if (!app || app.loudness) return;
    var pageReceive = app.receive_messages;
    app.receive_messages = function (data) {
      var message = valueOf(data);
      if (message && (message.type === 'loudness_target' || message.type === 'set_loudness_target') &&
          typeof message.target === 'number') {
        document.getElementById('loudness-target').value = String(message.target);
      }
      return pageReceive.call(app, data);
    };
    app.loudness = {measure: function () { post({type: 'measure_loudness'}); }};
  }

  wrap();
  document.addEventListener('DOMContentLoaded', function () {
    wrap();
    document.getElementById('loudness-target').addEventListener('change', function () {
      post({type: 'set_loudness_target', target: this.value});
    });
    document.getElementById('loudness-measure').addEventListener('click', function () { post({type: 'measure_loudness'}); });
    document.getElementById('open-settings').addEventListener('click', function () {
      post({type: 'loudness_target'});
    });
  });
}());
