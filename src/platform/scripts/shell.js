// The shell member of __HOST__: open hands a link to the desktop's default handler. Command
// and Child carry the program-running calls, which this platform refuses; a refusal comes
// back as the rejection of the call.
(function () {
  "use strict";
  var host = window.__HOST__;
  if (!host) return;
  var core = host.core;

  function EventEmitter() { this._listeners = {}; }
  EventEmitter.prototype = {
    constructor: EventEmitter,
    on: function (event, listener) {
      (this._listeners[event] = this._listeners[event] || []).push(listener);
      return this;
    },
    once: function (event, listener) {
      var self = this;
      function wrapped(payload) { self.off(event, wrapped); listener(payload); }
      return this.on(event, wrapped);
    },
    off: function (event, listener) {
      var list = this._listeners[event];
      if (list) this._listeners[event] = list.filter(function (l) { return l !== listener; });
      return this;
    },
    removeAllListeners: function (event) {
      if (event === undefined) this._listeners = {}; else delete this._listeners[event];
      return this;
    },
    emit: function (event, payload) {
      var list = (this._listeners[event] || []).slice();
      list.forEach(function (listener) { listener(payload); });
      return list.length > 0;
    },
    listenerCount: function (event) { return (this._listeners[event] || []).length; }
  };
  EventEmitter.prototype.addListener = EventEmitter.prototype.on;
  EventEmitter.prototype.removeListener = EventEmitter.prototype.off;

  function Child(pid) { this.pid = pid; }
  Child.prototype.write = function (data) {
    var buffer = typeof data === "string" ? data : Array.from(data);
    return core.invoke("plugin:shell|stdin_write", { pid: this.pid, buffer: buffer });
  };
  Child.prototype.kill = function () { return core.invoke("plugin:shell|kill", { cmd: "killChild", pid: this.pid }); };

  // Output and exit arrive as events: stdout and stderr "data", the command's "error" and "close".
  function Command(program, args, options) {
    EventEmitter.call(this);
    this.program = program;
    this.args = typeof args === "string" ? [args] : (args || []);
    this.options = options || {};
    this.stdout = new EventEmitter();
    this.stderr = new EventEmitter();
  }
  Command.prototype = Object.create(EventEmitter.prototype);
  Command.prototype.constructor = Command;
  Command.create = function (program, args, options) { return new Command(program, args, options); };
  Command.prototype.spawn = function () {
    var self = this;
    var routes = { Stdout: [this.stdout, "data"], Stderr: [this.stderr, "data"], Error: [this, "error"], Terminated: [this, "close"] };
    var onEvent = core.transformCallback(function (message) {
      var route = message && routes[message.event];
      if (route) route[0].emit(route[1], message.payload);
    });
    return core.invoke("plugin:shell|spawn", { program: this.program, args: this.args, options: this.options, onEvent: onEvent })
      .then(function (pid) { return new Child(pid); }, function (reason) {
        window.__HOST_INTERNALS__.unregisterCallback(onEvent);
        throw reason;
      });
  };
  Command.prototype.execute = function () {
    return core.invoke("plugin:shell|execute", { program: this.program, args: this.args, options: this.options });
  };

  host.shell = {
    open: function (path, openWith) {
      return core.invoke("plugin:shell|open", { path: path, with: openWith });
    },
    Command: Command,
    Child: Child,
    EventEmitter: EventEmitter
  };

  // A click on a "_blank" link that reaches the body opens the link's resolved address with
  // the system, for web, mail and telephone addresses; anything else keeps its default.
  // Listeners before this one may stop the click, and a cancelled default is no reason to stay
  // out.
  function openBlankLink(event) {
    var element = event.target;
    var anchor = element && typeof element.closest === "function" ? element.closest("a") : null;
    if (!anchor || anchor.target !== "_blank") return;
    var address = anchor.href;
    if (typeof address !== "string" || !/^(https?:\/\/|mailto:|tel:)/.test(address)) return;
    event.preventDefault();
    core.invoke("plugin:shell|open", { path: address });
  }
  function listenOnBody() {
    if (document.body) document.body.addEventListener("click", openBlankLink, false);
  }
  // The script runs before the document has a body.
  if (document.body) listenOnBody();
  else document.addEventListener("DOMContentLoaded", listenOnBody);
})();
