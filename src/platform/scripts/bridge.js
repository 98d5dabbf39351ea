// The bridge between page scripts and native commands. The platform writes the process's
// invoke key into this text for every document it prepares; the key stays in this closure.
(function () {
  "use strict";
  if (window.__HOST_INTERNALS__) return;

  var invokeKey = "__QUORLINTH_INVOKE_KEY__";
  var useMessages = false; // set for good once a request cannot be sent at all
  var nextId = 1;
  var callbacks = new Map();

  function transformCallback(callback, once) {
    var id = nextId++;
    callbacks.set(id, function (payload) {
      if (once) callbacks.delete(id);
      return callback && callback(payload);
    });
    return id;
  }

  function isBytes(args) {
    return args instanceof ArrayBuffer || ArrayBuffer.isView(args);
  }

  function sendByRequest(cmd, args, callbackId, errorId, headers) {
    var bytes = isBytes(args);
    var requestHeaders = {
      "Content-Type": bytes ? "application/octet-stream" : "application/json",
      "Quorlinth-Invoke-Key": invokeKey,
      "Quorlinth-Callback": String(callbackId),
      "Quorlinth-Error": String(errorId)
    };
    for (var name in headers) requestHeaders[name] = headers[name];
    return fetch("ipc://localhost/" + encodeURIComponent(cmd), {
      method: "POST",
      body: bytes ? args : JSON.stringify(args === undefined ? {} : args),
      headers: requestHeaders
    }).then(function (response) {
      var json = (response.headers.get("Content-Type") || "").indexOf("application/json") === 0;
      return (json ? response.json() : response.text()).then(function (value) {
        return { ok: response.ok, value: value };
      });
    });
  }

  function sendByMessage(cmd, args, callbackId, errorId, headers) {
    var payload = isBytes(args) ? Array.from(new Uint8Array(args.buffer || args)) : args;
    var message = JSON.stringify({
      cmd: cmd, callback: callbackId, error: errorId, payload: payload === undefined ? {} : payload,
      rawBytes: isBytes(args), options: { headers: headers }, invokeKey: invokeKey
    });
    return window.webkit.messageHandlers.quorlinthIpc.postMessage(message).then(function (reply) {
      return JSON.parse(reply);
    });
  }

  function invoke(cmd, args, options) {
    return new Promise(function (resolve, reject) {
      var callbackId = transformCallback(resolve, true);
      var errorId = transformCallback(reject, true);
      var headers = (options && options.headers) || {};
      function settle(answer) {
        callbacks.delete(callbackId);
        callbacks.delete(errorId);
        (answer.ok ? resolve : reject)(answer.value);
      }
      if (useMessages) {
        sendByMessage(cmd, args, callbackId, errorId, headers).then(settle);
        return;
      }
      sendByRequest(cmd, args, callbackId, errorId, headers).then(settle, function () {
        // The request could not be sent (a page policy may forbid it): messages from now on.
        useMessages = true;
        sendByMessage(cmd, args, callbackId, errorId, headers).then(settle);
      });
    });
  }

  function runCallback(id, payload) {
    var callback = callbacks.get(id);
    if (callback) callback(payload);
  }

  Object.defineProperty(window, "__HOST_INTERNALS__", {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: function (id) { callbacks.delete(id); },
      runCallback: runCallback
    }),
    enumerable: false, configurable: false, writable: false
  });
})();
