// The page-visible __HOST__ object.
(function () {
  "use strict";
  var internals = window.__HOST_INTERNALS__;
  if (!internals || window.__HOST__) return;
  function invoke(cmd, args, options) { return internals.invoke(cmd, args, options); }
  window.__HOST__ = {
    app: {}, core: { invoke: invoke, transformCallback: internals.transformCallback },
    dpi: {}, event: {}, image: {}, menu: {}, mocks: {}, path: {}, tray: {}, webview: {},
    webviewWindow: {}, window: {}
  };
})();
