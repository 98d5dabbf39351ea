// The shell member of __HOST__.
(function () {
  "use strict";
  var host = window.__HOST__;
  if (!host) return;
  host.shell = {
    open: function (path, openWith) {
      return host.core.invoke("plugin:shell|open", { path: path, with: openWith });
    }
  };
})();
