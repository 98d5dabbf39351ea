// The page-visible __HOST__ object: thin wrappers over the command groups this platform
// carries out. Every call goes through core.invoke, which returns a promise.
(function () {
  "use strict";
  var internals = window.__HOST_INTERNALS__;
  if (!internals || window.__HOST__) return;

  var mock = null; // set by mocks.mockIPC: calls answered in the page instead
  function invoke(cmd, args, options) {
    if (mock) return Promise.resolve().then(function () { return mock(cmd, args, options); });
    return internals.invoke(cmd, args === undefined ? {} : args, options);
  }
  function call(group, command, args) { return invoke("plugin:" + group + "|" + command, args || {}); }
  function assign(target, source) { for (var key in source) target[key] = source[key]; return target; }

  // ---- events ------------------------------------------------------------------------------
  // Events come to this document by its own token: a callback id of another document, or of
  // the one this page replaced, is never run here.
  var token = Array.prototype.map.call(crypto.getRandomValues(new Uint8Array(16)), function (b) {
    return (b + 256).toString(16).slice(1);
  }).join("");
  Object.defineProperty(window, "__HOST_EVENTS__", {
    value: Object.freeze({
      deliver: function (to, handler, event) {
        if (to !== token) return false;
        try { internals.runCallback(handler, event); } catch (e) { setTimeout(function () { throw e; }); }
        return true;
      }
    }),
    enumerable: false, configurable: false, writable: false
  });

  function eventTarget(target) {
    if (target === undefined || target === null) return { kind: "Any" };
    return typeof target === "string" ? { kind: "AnyLabel", label: target } : target;
  }
  function listen(event, handler, options) {
    var id = internals.transformCallback(handler);
    var args = { event: event, target: eventTarget(options && options.target), handler: id, document: token };
    return call("event", "listen", args).then(function (eventId) {
      return function () {
        internals.unregisterCallback(id);
        return call("event", "unlisten", { event: event, eventId: eventId });
      };
    });
  }
  function once(event, handler, options) {
    var done = false, stop = null;
    return listen(event, function (e) {
      if (done) return;
      done = true;
      if (stop) stop();
      handler(e);
    }, options).then(function (unlisten) {
      stop = unlisten;
      if (done) unlisten();
      return unlisten;
    });
  }
  function emit(event, payload) { return call("event", "emit", { event: event, payload: payload }); }
  function emitTo(target, event, payload) {
    return call("event", "emit_to", { target: eventTarget(target), event: event, payload: payload });
  }

  // ---- sizes and positions -----------------------------------------------------------------
  function Size(type, width, height) { this.type = type; this.width = width; this.height = height; }
  function Position(type, x, y) { this.type = type; this.x = x; this.y = y; }
  function LogicalSize(w, h) { Size.call(this, "Logical", w, h); }
  function PhysicalSize(w, h) { Size.call(this, "Physical", w, h); }
  function LogicalPosition(x, y) { Position.call(this, "Logical", x, y); }
  function PhysicalPosition(x, y) { Position.call(this, "Physical", x, y); }
  LogicalSize.prototype.toPhysical = function (s) { return new PhysicalSize(this.width * s, this.height * s); };
  PhysicalSize.prototype.toLogical = function (s) { return new LogicalSize(this.width / s, this.height / s); };
  LogicalPosition.prototype.toPhysical = function (s) { return new PhysicalPosition(this.x * s, this.y * s); };
  PhysicalPosition.prototype.toLogical = function (s) { return new LogicalPosition(this.x / s, this.y / s); };
  function asSize(v) { return v && new PhysicalSize(v.width, v.height); }
  function asPosition(v) { return v && new PhysicalPosition(v.x, v.y); }
  function plain(v) { return v ? assign({ type: v.type || "Logical" }, v) : null; }

  // ---- windows and web views ---------------------------------------------------------------
  // A null label means the calling window.
  function Window(label) { this.label = label === undefined ? null : label; }
  function windowCall(self, command, args) { return call("window", command, assign({ label: self.label }, args || {})); }
  function define(Type, group, names, make) {
    Object.keys(names).forEach(function (method) { Type.prototype[method] = make(group, names[method]); });
  }
  function plainQuery(group, command) {
    return function () { return call(group, command, { label: this.label }); };
  }
  function setter(group, command) {
    return function (value) { return call(group, command, { label: this.label, value: value }); };
  }
  define(Window, "window", {
    scaleFactor: "scale_factor", isFullscreen: "is_fullscreen", isMinimized: "is_minimized",
    isMaximized: "is_maximized", isFocused: "is_focused", isDecorated: "is_decorated",
    isResizable: "is_resizable", isMaximizable: "is_maximizable", isMinimizable: "is_minimizable",
    isClosable: "is_closable", isVisible: "is_visible", isEnabled: "is_enabled",
    isAlwaysOnTop: "is_always_on_top", title: "title", theme: "theme", center: "center",
    minimize: "minimize", unminimize: "unminimize", maximize: "maximize", unmaximize: "unmaximize",
    toggleMaximize: "toggle_maximize", show: "show", hide: "hide", close: "close", destroy: "destroy",
    setFocus: "set_focus", currentMonitor: "current_monitor"
  }, plainQuery);
  define(Window, "window", {
    setTitle: "set_title", setResizable: "set_resizable", setDecorations: "set_decorations",
    setFullscreen: "set_fullscreen", setAlwaysOnTop: "set_always_on_top",
    setAlwaysOnBottom: "set_always_on_bottom", setClosable: "set_closable",
    setSkipTaskbar: "set_skip_taskbar", setFocusable: "set_focusable", setEnabled: "set_enabled",
    setVisibleOnAllWorkspaces: "set_visible_on_all_workspaces", setTheme: "set_theme",
    requestUserAttention: "request_user_attention"
  }, setter);
  assign(Window.prototype, {
    innerSize: function () { return windowCall(this, "inner_size").then(asSize); },
    outerSize: function () { return windowCall(this, "outer_size").then(asSize); },
    innerPosition: function () { return windowCall(this, "inner_position").then(asPosition); },
    outerPosition: function () { return windowCall(this, "outer_position").then(asPosition); },
    setSize: function (size) { return windowCall(this, "set_size", { value: plain(size) }); },
    setMinSize: function (size) { return windowCall(this, "set_min_size", { value: plain(size) }); },
    setMaxSize: function (size) { return windowCall(this, "set_max_size", { value: plain(size) }); },
    setPosition: function (position) { return windowCall(this, "set_position", { value: plain(position) }); },
    listen: function (event, handler) { return listen(event, handler, { target: this.label }); },
    once: function (event, handler) { return once(event, handler, { target: this.label }); },
    emit: emit,
    emitTo: emitTo
  });
  Window.getByLabel = function (label) {
    return call("window", "get_all_windows").then(function (labels) {
      return labels.indexOf(label) < 0 ? null : new Window(label);
    });
  };

  function Webview(label) { this.label = label === undefined ? null : label; }
  define(Webview, "webview", {
    setZoom: "set_webview_zoom", setBackgroundColor: "set_webview_background_color"
  }, setter);
  define(Webview, "webview", {
    setFocus: "set_webview_focus", show: "webview_show", hide: "webview_hide", close: "webview_close",
    internalToggleDevtools: "internal_toggle_devtools"
  }, plainQuery);
  assign(Webview.prototype, {
    position: function () { return call("webview", "webview_position", { label: this.label }).then(asPosition); },
    size: function () { return call("webview", "webview_size", { label: this.label }).then(asSize); },
    listen: Window.prototype.listen,
    once: Window.prototype.once,
    emit: emit,
    emitTo: emitTo
  });

  // A window with its one web view; made with `options`, it opens a new one.
  function WebviewWindow(label, options) {
    Window.call(this, label);
    if (options) this.created = call("webview", "create_webview_window", { options: assign({ label: label }, options) });
  }
  WebviewWindow.prototype = Object.create(Window.prototype);
  ["setZoom", "setBackgroundColor", "internalToggleDevtools", "position", "size"].forEach(function (name) {
    WebviewWindow.prototype[name] = Webview.prototype[name];
  });
  WebviewWindow.prototype.constructor = WebviewWindow;

  // Every window or web view, as objects of `Type`.
  function all(group, command, Type) {
    return function () {
      return call(group, command).then(function (items) {
        return items.map(function (item) { return new Type(typeof item === "string" ? item : item.label); });
      });
    };
  }

  // ---- folders and paths -------------------------------------------------------------------
  var BaseDirectory = {};
  ["Audio", "Cache", "Config", "Data", "LocalData", "Document", "Download", "Picture", "Public", "Video",
   "Resource", "Temp", "AppConfig", "AppData", "AppLocalData", "AppCache", "AppLog", "Desktop", "Executable",
   "Font", "Home", "Runtime", "Template"].forEach(function (name, i) { BaseDirectory[name] = i + 1; });
  function folder(name) {
    return function () { return call("path", "resolve_directory", { directory: BaseDirectory[name] }); };
  }
  var path = {
    BaseDirectory: BaseDirectory, sep: "/", delimiter: ":",
    resolveResource: function (p) { return call("path", "resolve_directory", { directory: BaseDirectory.Resource, path: p }); },
    resolve: function () { return call("path", "resolve", { paths: Array.prototype.slice.call(arguments) }); },
    join: function () { return call("path", "join", { paths: Array.prototype.slice.call(arguments) }); },
    normalize: function (p) { return call("path", "normalize", { path: p }); },
    dirname: function (p) { return call("path", "dirname", { path: p }); },
    extname: function (p) { return call("path", "extname", { path: p }); },
    basename: function (p, ext) { return call("path", "basename", { path: p, ext: ext }); },
    isAbsolute: function (p) { return call("path", "is_absolute", { path: p }); }
  };
  Object.keys(BaseDirectory).forEach(function (name) {
    var method = name.charAt(0).toLowerCase() + name.slice(1) + "Dir";
    path[method] = folder(name);
  });

  // ---- what this platform offers only as names ---------------------------------------------
  // Images, menus and tray icons are not carried out here: each call rejects with the reason.
  function namesOnly(group) {
    return { new: function (options) { return call(group, "new", options || {}); } };
  }

  window.__HOST__ = {
    core: { invoke: invoke, transformCallback: internals.transformCallback },
    app: {
      getVersion: function () { return call("app", "version"); },
      getName: function () { return call("app", "name"); },
      getIdentifier: function () { return call("app", "identifier"); },
      getHostVersion: function () { return call("app", "host_version"); },
      getBundleType: function () { return call("app", "bundle_type"); },
      setTheme: function (theme) { return call("app", "set_app_theme", { theme: theme }); },
      show: function () { return call("app", "app_show"); },
      hide: function () { return call("app", "app_hide"); }
    },
    dpi: {
      LogicalSize: LogicalSize, PhysicalSize: PhysicalSize,
      LogicalPosition: LogicalPosition, PhysicalPosition: PhysicalPosition
    },
    event: { listen: listen, once: once, emit: emit, emitTo: emitTo },
    image: { Image: namesOnly("image") },
    menu: { Menu: namesOnly("menu") },
    mocks: {
      mockIPC: function (handler) { mock = handler; },
      clearMocks: function () { mock = null; }
    },
    path: path,
    tray: { TrayIcon: namesOnly("tray") },
    webview: {
      Webview: Webview,
      getCurrentWebview: function () { return new Webview(null); },
      getAllWebviews: all("webview", "get_all_webviews", Webview)
    },
    webviewWindow: {
      WebviewWindow: WebviewWindow,
      getCurrentWebviewWindow: function () { return new WebviewWindow(null); },
      getAllWebviewWindows: all("window", "get_all_windows", WebviewWindow)
    },
    window: {
      Window: Window,
      getCurrentWindow: function () { return new Window(null); },
      getAllWindows: all("window", "get_all_windows", Window),
      currentMonitor: function () { return call("window", "current_monitor"); },
      primaryMonitor: function () { return call("window", "primary_monitor"); },
      availableMonitors: function () { return call("window", "available_monitors"); },
      monitorFromPoint: function (x, y) { return call("window", "monitor_from_point", { x: x, y: y }); },
      cursorPosition: function () { return call("window", "cursor_position").then(asPosition); },
      LogicalSize: LogicalSize, PhysicalSize: PhysicalSize,
      LogicalPosition: LogicalPosition, PhysicalPosition: PhysicalPosition
    }
  };
})();
