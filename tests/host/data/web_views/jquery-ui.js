// Runs after jquery.js in the same start-up script, so it can extend what that file defined.
window.jQuery.ui = {};
window.startUpOrder.push('jquery-ui');
