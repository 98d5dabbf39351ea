
// Runs in every document of the main window, child frames included, before the page's own
// scripts. Links that would open a new native window are taken over: such a window would
// lack the site's HttpOnly login cookie. PDFs are downloaded natively with a notice; every
// other link opens in a window drawn inside the page, in a frame that keeps the login.
// Everything lives in this one function scope: the page's globals stay untouched.
(function () {
  "use strict";

  console.log("初始化脚本已注入");

  var originalOpen = window.open;

  var TOP_LAYER = "z-index:2147483647;";

  // The bridge object is looked up each time: a page may remove or replace it.
  function host() {
    return window.__HOST__;
  }

  function element(tag, style, text) {
    var node = document.createElement(tag);
    if (style) node.setAttribute("style", style);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // ---- Download notice -------------------------------------------------------------------

  var NOTICE_STYLE = "position:fixed;top:20px;right:20px;background:#17a2b8;color:#fff;padding:15px 20px;" +
    "border-radius:8px;box-shadow:0 4px 12px rgba(0,0,0,0.15);" + TOP_LAYER +
    "transition:all 0.3s;font-family:sans-serif;";
  var ROW_STYLE = "display:flex;align-items:center;gap:10px;";
  var PATH_LINE_STYLE = "margin-top:8px;font-size:12px;opacity:0.9;word-break:break-all;max-width:250px;";
  var ERROR_LINE_STYLE = "margin-top:8px;font-size:12px;opacity:0.9;max-width:250px;";
  var SUCCESS_BUTTONS_STYLE = "margin-top:12px;display:flex;gap:10px;justify-content:flex-end;";
  var FAILURE_BUTTONS_STYLE = "margin-top:12px;display:flex;justify-content:flex-end;";
  var OPEN_BUTTON_STYLE = "background:#fff;color:#28a745;border:none;padding:6px 12px;border-radius:4px;" +
    "cursor:pointer;font-weight:bold;font-size:12px;";
  var CLOSE_BUTTON_STYLE = "background:transparent;color:#fff;border:1px solid rgba(255,255,255,0.5);" +
    "padding:6px 12px;border-radius:4px;cursor:pointer;font-size:12px;";

  var NOTICE_ICON_OPEN = '<svg width="20" height="20" viewBox="0 0 24 24" fill="none" stroke="currentColor" ' +
    'stroke-width="2">';
  var DOWNLOAD_ICON = NOTICE_ICON_OPEN + '<path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"></path>' +
    '<polyline points="7 10 12 15 17 10"></polyline><line x1="12" y1="15" x2="12" y2="3"></line></svg>';
  var CHECK_ICON = NOTICE_ICON_OPEN + '<path d="M22 11.08V12a10 10 0 1 1-5.93-9.14"></path>' +
    '<polyline points="22 4 12 14.01 9 11.01"></polyline></svg>';
  var ALERT_ICON = NOTICE_ICON_OPEN + '<circle cx="12" cy="12" r="10"></circle>' +
    '<line x1="12" y1="8" x2="12" y2="12"></line><line x1="12" y1="16" x2="12.01" y2="16"></line></svg>';

  // An icon followed by its label, in one row.
  function headline(icon, labelStyle, label) {
    var row = element("div", ROW_STYLE);
    row.innerHTML = icon;  // a constant of this script, never page data
    row.appendChild(element("span", labelStyle, label));
    return row;
  }

  function closeButton(id, notice) {
    var button = element("button", CLOSE_BUTTON_STYLE, "关闭");
    button.id = id;
    button.addEventListener("click", function () {
      notice.remove();
    });
    return button;
  }

  function showSuccess(notice, toastId, path) {
    notice.style.background = "#28a745";
    notice.textContent = "";
    notice.appendChild(headline(CHECK_ICON, "font-size:15px;font-weight:bold;", "下载成功！"));
    // The path is shown as text: a "<" or "&" in it is that very character.
    notice.appendChild(element("div", PATH_LINE_STYLE, "保存至: " + path));
    var buttons = element("div", SUCCESS_BUTTONS_STYLE);
    var open = element("button", OPEN_BUTTON_STYLE, "打开文件");
    open.id = "open-btn-" + toastId;
    open.addEventListener("click", function () {
      var bridge = host();
      if (!bridge) return;
      // A failed or refused open changes nothing on the notice.
      Promise.resolve(bridge.core.invoke("open_file", { path: path })).catch(function () {});
    });
    buttons.appendChild(open);
    buttons.appendChild(closeButton("close-btn-" + toastId, notice));
    notice.appendChild(buttons);
    setTimeout(function () {
      if (document.contains(notice)) notice.remove();
    }, 15000);
  }

  function showFailure(notice, toastId, reason) {
    notice.style.background = "#dc3545";
    notice.textContent = "";
    notice.appendChild(headline(ALERT_ICON, "font-size:15px;font-weight:bold;", "下载失败"));
    notice.appendChild(element("div", ERROR_LINE_STYLE, String(reason)));
    var buttons = element("div", FAILURE_BUTTONS_STYLE);
    buttons.appendChild(closeButton("close-err-" + toastId, notice));
    notice.appendChild(buttons);
  }

  function downloadWithNotice(targetUrl) {
    var toastId = "toast-" + Math.random().toString(36).substring(2, 11);
    var notice = element("div", NOTICE_STYLE);
    notice.id = toastId;
    notice.appendChild(headline(DOWNLOAD_ICON, "font-size:14px;", "正在下载 PDF 文件..."));
    document.body.appendChild(notice);
    host().core.invoke("download_pdf", { url: targetUrl }).then(
      function (path) { showSuccess(notice, toastId, path); },
      function (reason) { showFailure(notice, toastId, reason); });
  }

  // ---- In-page window --------------------------------------------------------------------

  var OVERLAY_STYLE = "position:fixed;top:0;left:0;width:100%;height:100%;background:rgba(0,0,0,0.5);" +
    TOP_LAYER + "backdrop-filter:blur(3px);";
  var MODAL_STYLE = "position:fixed;top:50%;left:50%;width:90%;height:90%;transform:translate(-50%, -50%);" +
    "background:#fff;border-radius:8px;box-shadow:0 10px 30px rgba(0,0,0,0.3);display:flex;" +
    "flex-direction:column;overflow:hidden;animation:popIn 0.3s ease;" +
    "transition: width 0.2s, height 0.2s, border-radius 0.2s;";
  var HEADER_STYLE = "padding:10px 15px;background:#f8f9fa;border-bottom:1px solid #e9ecef;display:flex;" +
    "justify-content:space-between;align-items:center;user-select:none;cursor:move;";
  var TITLE_STYLE = "font-weight:bold;color:#333;font-size:14px;display:flex;align-items:center;gap:10px;" +
    "white-space:nowrap;overflow:hidden;text-overflow:ellipsis;";
  var DOT_STYLE = "width:8px;height:8px;background:#28a745;border-radius:50%;display:inline-block;";
  var BUTTON_GROUP_STYLE = "display:flex;gap:8px;";
  var TITLE_BUTTON_STYLE = "background:none;border:none;width:24px;height:24px;border-radius:4px;cursor:pointer;" +
    "display:flex;align-items:center;justify-content:center;color:#666;transition:all 0.2s;";
  var FRAME_STYLE = "flex:1;border:none;width:100%;background:#fff;";
  var MIN_ICON_STYLE = "position:fixed;bottom:20px;right:20px;width:50px;height:50px;background:#dc3545;" +
    "border-radius:50%;box-shadow:0 4px 12px rgba(0,0,0,0.3);display:none;justify-content:center;" +
    "align-items:center;cursor:pointer;" + TOP_LAYER + "transition:transform 0.2s;";
  var HANDLE_SE_STYLE = "position:absolute;bottom:0;right:0;width:20px;height:20px;cursor:se-resize;" +
    "z-index:102;display:flex;align-items:flex-end;justify-content:flex-end;padding:2px;";
  var HANDLE_E_STYLE = "position:absolute;top:0;right:0;width:5px;height:100%;cursor:e-resize;z-index:101;";
  var HANDLE_S_STYLE = "position:absolute;bottom:0;left:0;width:100%;height:5px;cursor:s-resize;z-index:101;";

  var FRAME_ALLOW = "accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture";

  // The edge handles are told apart by their own inline cursor; the corner handle has no hover.
  var WINDOW_CSS = "@keyframes popIn { from { opacity:0; transform:scale(0.95) translate(-50%, -50%); } " +
    "to { opacity:1; transform:scale(1) translate(-50%, -50%); } }\n" +
    '#external-modal > div[style*="cursor:e-resize"]:hover, ' +
    '#external-modal > div[style*="cursor:s-resize"]:hover { background:rgba(0,0,0,0.1); }';

  var MIN_ICON_SVG = '<svg width="12" height="2" viewBox="0 0 12 2"><rect width="12" height="2" ' +
    'fill="currentColor"></rect></svg>';
  var MAX_ICON_SVG = '<svg width="12" height="12" viewBox="0 0 12 12" fill="none" stroke="currentColor" ' +
    'stroke-width="1.5"><rect x="1" y="1" width="10" height="10"></rect></svg>';
  var RESTORE_ICON_SVG = '<svg width="12" height="12" viewBox="0 0 12 12" fill="none" stroke="currentColor" ' +
    'stroke-width="1.5"><rect x="3" y="1" width="8" height="8"></rect>' +
    '<polyline points="1,3 1,11 9,11"></polyline></svg>';
  var CLOSE_ICON_SVG = '<svg width="12" height="12" viewBox="0 0 12 12"><path d="M1,1 L11,11 M11,1 L1,11" ' +
    'stroke="currentColor" stroke-width="1.5"></path></svg>';
  var RESTORE_BUTTON_SVG = '<svg width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="#ffffff" ' +
    'stroke-width="2"><circle cx="12" cy="12" r="10"></circle><path d="M12 8v8M8 12h8"></path></svg>';
  var CORNER_SVG = '<svg width="12" height="12" viewBox="0 0 12 12"><path d="M12 12 L4 12 L12 4 Z" ' +
    'fill="#ccc"></path></svg>';

  // Closes the document's current in-page window, if any; one at a time per document.
  var closeCurrentWindow = null;

  function titleButton(tooltip, icon, hoverBackground, hoverColor) {
    var button = element("button", TITLE_BUTTON_STYLE);
    button.title = tooltip;
    button.innerHTML = icon;
    button.addEventListener("mouseenter", function () {
      button.style.background = hoverBackground;
      if (hoverColor) button.style.color = hoverColor;
    });
    button.addEventListener("mouseleave", function () {
      button.style.background = "none";
      if (hoverColor) button.style.color = "#666";
    });
    return button;
  }

  function openInPageWindow(targetUrl, linkText) {
    try {
      if (closeCurrentWindow) closeCurrentWindow();
      // Left behind by an opening that failed half-way.
      ["external-overlay", "external-min-icon"].forEach(function (id) {
        var stale = document.getElementById(id);
        if (stale) stale.remove();
      });

      var isMaximized = false, preMaxStyle = null;
      var isDragging = false, dragStartX = 0, dragStartY = 0, initialLeft = 0, initialTop = 0;
      var isResizing = false, resizeDirection = "", resizeStartX = 0, resizeStartY = 0;
      var startWidth = 0, startHeight = 0;

      var overlay = element("div", OVERLAY_STYLE);
      overlay.id = "external-overlay";
      var minIcon = null;

      var cleanup = function () {
        overlay.remove();
        if (minIcon) minIcon.remove();
        document.removeEventListener("mousemove", onMouseMove);
        document.removeEventListener("mouseup", onMouseUp);
        document.removeEventListener("keydown", escHandler);
        if (closeCurrentWindow === cleanup) closeCurrentWindow = null;
      };
      closeCurrentWindow = cleanup;

      var modal = element("div", MODAL_STYLE);
      modal.id = "external-modal";

      var header = element("div", HEADER_STYLE);
      var titleSpan = element("span", TITLE_STYLE);
      titleSpan.appendChild(element("span", DOT_STYLE));
      titleSpan.appendChild(document.createTextNode(" 新窗口"));
      var btnGroup = element("div", BUTTON_GROUP_STYLE);
      var minBtn = titleButton("最小化", MIN_ICON_SVG, "#e9ecef");
      var maxBtn = titleButton("最大化", MAX_ICON_SVG, "#e9ecef");
      var closeBtn = titleButton("关闭", CLOSE_ICON_SVG, "#dc3545", "#fff");
      btnGroup.appendChild(minBtn);
      btnGroup.appendChild(maxBtn);
      btnGroup.appendChild(closeBtn);
      header.appendChild(titleSpan);
      header.appendChild(btnGroup);

      var iframe = element("iframe", FRAME_STYLE);
      iframe.src = targetUrl;
      iframe.setAttribute("allow", FRAME_ALLOW);
      iframe.allowFullscreen = true;
      modal.appendChild(header);
      modal.appendChild(iframe);

      minIcon = element("div", MIN_ICON_STYLE);
      minIcon.id = "external-min-icon";
      minIcon.innerHTML = RESTORE_BUTTON_SVG;
      minIcon.addEventListener("mouseenter", function () { minIcon.style.transform = "scale(1.1)"; });
      minIcon.addEventListener("mouseleave", function () { minIcon.style.transform = "scale(1)"; });
      document.body.appendChild(minIcon);

      closeBtn.addEventListener("click", cleanup);
      minBtn.addEventListener("click", function () {
        overlay.style.display = "none";
        modal.style.display = "none";
        minIcon.style.display = "flex";
      });
      maxBtn.addEventListener("click", function () {
        if (!isMaximized) {
          preMaxStyle = {
            width: modal.style.width, height: modal.style.height, top: modal.style.top,
            left: modal.style.left, transform: modal.style.transform
          };
          modal.style.width = "100%";
          modal.style.height = "100%";
          modal.style.top = "0";
          modal.style.left = "0";
          modal.style.transform = "none";
          modal.style.borderRadius = "0";
          maxBtn.innerHTML = RESTORE_ICON_SVG;
          maxBtn.title = "还原";
          isMaximized = true;
        } else {
          modal.style.width = preMaxStyle.width;
          modal.style.height = preMaxStyle.height;
          modal.style.top = preMaxStyle.top;
          modal.style.left = preMaxStyle.left;
          modal.style.transform = preMaxStyle.transform;
          modal.style.borderRadius = "8px";
          maxBtn.innerHTML = MAX_ICON_SVG;
          maxBtn.title = "最大化";
          isMaximized = false;
        }
      });
      minIcon.addEventListener("click", function () {
        overlay.style.display = "block";
        modal.style.display = "flex";
        minIcon.style.display = "none";
        modal.style.animation = "popIn 0.3s ease";
      });

      // Fixes the window at the spot it shows now, no longer centred by its transform,
      // so that the first drag or resize does not make it jump.
      function pinWhereShown() {
        var box = modal.getBoundingClientRect();
        modal.style.transform = "none";
        modal.style.left = box.left + "px";
        modal.style.top = box.top + "px";
        modal.style.position = "fixed";
        return box;
      }

      var onMouseMove = function (event) {
        if (isDragging) {
          event.preventDefault();
          modal.style.left = (initialLeft + event.clientX - dragStartX) + "px";
          modal.style.top = (initialTop + event.clientY - dragStartY) + "px";
        } else if (isResizing) {
          event.preventDefault();
          if (resizeDirection === "se" || resizeDirection === "e")
            modal.style.width = Math.max(300, startWidth + event.clientX - resizeStartX) + "px";
          if (resizeDirection === "se" || resizeDirection === "s")
            modal.style.height = Math.max(200, startHeight + event.clientY - resizeStartY) + "px";
        }
      };
      var onMouseUp = function () {
        if (isDragging) {
          isDragging = false;
          header.style.cursor = "move";
          iframe.style.pointerEvents = "auto";
        }
        if (isResizing) {
          isResizing = false;
          iframe.style.pointerEvents = "auto";
          document.body.style.cursor = "default";
        }
      };
      document.addEventListener("mousemove", onMouseMove);
      document.addEventListener("mouseup", onMouseUp);

      header.addEventListener("mousedown", function (event) {
        var target = event.target;
        if (target && target.closest && target.closest("button")) return;
        if (isMaximized) return;
        isDragging = true;
        dragStartX = event.clientX;
        dragStartY = event.clientY;
        var box = pinWhereShown();
        initialLeft = box.left;
        initialTop = box.top;
        header.style.cursor = "grabbing";
        iframe.style.pointerEvents = "none";
      });

      function initResize(event, direction) {
        event.preventDefault();
        event.stopPropagation();
        isResizing = true;
        resizeDirection = direction;
        resizeStartX = event.clientX;
        resizeStartY = event.clientY;
        startWidth = modal.offsetWidth;
        startHeight = modal.offsetHeight;
        if (modal.style.transform.indexOf("translate") !== -1) pinWhereShown();
        iframe.style.pointerEvents = "none";
        document.body.style.cursor = direction + "-resize";
      }

      var resizeHandleSE = element("div", HANDLE_SE_STYLE);
      resizeHandleSE.innerHTML = CORNER_SVG;
      var resizeHandleE = element("div", HANDLE_E_STYLE);
      var resizeHandleS = element("div", HANDLE_S_STYLE);
      [[resizeHandleSE, "se"], [resizeHandleE, "e"], [resizeHandleS, "s"]].forEach(function (pair) {
        modal.appendChild(pair[0]);
        pair[0].addEventListener("mousedown", function (event) { initResize(event, pair[1]); });
      });

      overlay.appendChild(modal);

      if (!document.getElementById("external-iframe-style")) {
        var style = document.createElement("style");
        style.id = "external-iframe-style";
        style.textContent = WINDOW_CSS;
        document.head.appendChild(style);
      }

      document.body.appendChild(overlay);

      var escHandler = function (event) {
        if (event.key === "Escape") cleanup();
      };
      document.addEventListener("keydown", escHandler);

      if (typeof window.updateStatus === "function")
        window.updateStatus("已在模态窗口中打开: " + targetUrl);
    } catch (error) {
      console.error("API Error:", error);
      if (originalOpen) originalOpen.call(window, linkText, "_blank");
    }
  }

  // ---- Taking links over -----------------------------------------------------------------

  function openExternalWindow(url) {
    console.log("尝试打开链接:", url);
    var targetUrl = url;
    if (!url.startsWith("http")) {
      try {
        targetUrl = new URL(url, window.location.href).href;
      } catch (unresolvable) {
        targetUrl = url;
      }
    }
    var lower = url.toLowerCase();
    var isPdf = lower.endsWith(".pdf") || lower.indexOf(".pdf?") !== -1;
    if (isPdf && host()) {
      downloadWithNotice(targetUrl);
    } else if (host()) {
      openInPageWindow(targetUrl, url);
    } else if (originalOpen) {
      originalOpen.call(window, url, "_blank");
    }
  }

  // Capture phase on the document: ahead of the page's own handlers and of the bubble-phase
  // handler that would hand the link to the system browser.
  document.addEventListener("click", function (event) {
    var target = event.target;
    var anchor = target && target.closest ? target.closest("a") : null;
    if (!anchor) return;
    var href = anchor.getAttribute("href");
    if (anchor.getAttribute("target") !== "_blank" || !href) return;
    event.preventDefault();
    event.stopPropagation();
    openExternalWindow(href);
  }, true);

  window.open = function (url, target, features) {
    if (target === "_blank") {
      // A missing URL opens nothing; any other value is taken as its text form.
      if (url !== undefined && url !== null) openExternalWindow(String(url));
      return null;
    }
    if (originalOpen) return originalOpen.apply(window, arguments);
    return null;
  };
})();
