// The DOM side of the web backend: the functions web.cpp imports. Every element the core
// asks for is kept in `elements` under a number; the number goes back to C++. DOM events
// call the exported wortsuche_web_* functions of web.cpp with the address of the C++ object
// that listens, synchronously, so that the core's answer decides preventDefault().

// The numbers shared with C++ are wortsucheNumbers' (make_numbers.py writes it from the C++
// headers): wortsucheNumbers.Key.Tab is ui::Key::Tab, and so on.

mergeInto(LibraryManager.library, {
  $wortsucheDom__deps: ['$wortsucheNumbers'],
  $wortsucheDom__postset: 'wortsucheDom.init();',
  $wortsucheDom: {
    // Made in init(): the library's values are written into the runtime as source text.
    elements: null,
    next: 1,
    screen: null,
    prompts: [],
    wake: null,
    woken: false,
    editHeight: 0,
    // The core's keys by the DOM's key names, made in init().
    keys: null,
    init: function() {
      const key = wortsucheNumbers.Key;
      wortsucheDom.keys = {Tab: key.Tab, Enter: key.Enter, Escape: key.Escape, ' ': key.Space,
        ArrowLeft: key.Left, ArrowUp: key.Up, ArrowRight: key.Right, ArrowDown: key.Down};
      wortsucheDom.elements = new Map();
      wortsucheDom.screen = document.getElementById('wortsuche-screen') || document.body;
      // The browser's own undo keeps one history for the whole document, in which every
      // change of the page splits the typing into single characters: Ctrl+Z in one field
      // (or on the button) would undo another field's last change and move the focus
      // there. It is never used; each field keeps its own history (keepHistory).
      document.addEventListener('beforeinput', (event) => {
        if (event.inputType === 'historyUndo' || event.inputType === 'historyRedo') {
          event.preventDefault();
          const field = document.activeElement;
          if (field && field.wortsucheHistory && !wortsucheDom.modalOpen()) {
            wortsucheDom.stepHistory(field, event.inputType === 'historyUndo');
          }
        }
      }, true);
    },
    // A field's selection.
    selectionOf: function(field) {
      return {start: field.selectionStart, end: field.selectionEnd,
        direction: field.selectionDirection};
    },
    // A field's text as it is now. Reading an <input>'s value copies the text, which with a
    // megabyte in the field costs as much as counting it: the field's text is read once per
    // change, in its first 'input' listener (keepHistory), and kept in wortsucheText.
    textOf: function(field) {
      return field.wortsucheText !== undefined ? field.wortsucheText : field.value;
    },
    // The changes whose unchanged front and back follow from the selections before and after
    // them: the text in front of the earlier selection start and behind the later end.
    changesAtTheSelection: ['insertText', 'insertFromPaste', 'insertReplacementText',
      'deleteContentBackward', 'deleteContentForward', 'deleteWordBackward',
      'deleteWordForward', 'deleteSoftLineBackward', 'deleteSoftLineForward',
      'deleteHardLineBackward', 'deleteHardLineForward', 'deleteByCut'],
    // How many units in a row, up to `limit`, `same(n, size)` finds equal from n on: runs
    // that double while they match, then halve to the first unit that differs. Each run is
    // one comparison of two slices, which the engine makes as one compare of memory.
    equalRun: function(same, limit) {
      let n = 0;
      let size = 64;
      let missed = false;
      while (n < limit && size > 0) {
        size = Math.min(size, limit - n);
        if (same(n, size)) {
          n += size;
          if (!missed) {
            size *= 2;
          }
        } else {
          missed = true;
          size >>= 1;
        }
      }
      return n;
    },
    // The change that made `text` of `old`: from `from` on, `removed` units of `old` were
    // replaced by `inserted` units of `text`. `front` and `back`, when given, are a guess of
    // how many units in front and behind it left as they were (from the selections, or an
    // undo step); it is taken only when the text there is the old one, compared in full, and
    // otherwise (or without a guess) the longest equal front and then back are found. Either
    // way the change is a true one: what it leaves out is equal in both texts.
    changeOf: function(old, text, front, back) {
      const shorter = Math.min(old.length, text.length);
      const guessed = front !== null && front >= 0 && back >= 0 && front + back <= shorter &&
        old.slice(0, front) === text.slice(0, front) &&
        old.slice(old.length - back) === text.slice(text.length - back);
      if (!guessed) {
        front = wortsucheDom.equalRun((n, size) =>
          old.slice(n, n + size) === text.slice(n, n + size), shorter);
        back = wortsucheDom.equalRun((n, size) =>
          old.slice(old.length - n - size, old.length - n) ===
            text.slice(text.length - n - size, text.length - n), shorter - front);
      }
      return {from: front, removed: old.length - front - back,
        inserted: text.length - front - back};
    },
    // The field's text becomes `text`, by `change` (changeOf) of what it held, and the UTF-8
    // of it that the module keeps (web.cpp) follows: the module gets the inserted units and
    // one unit on either side (a surrogate half there may pair with them), never the whole.
    replaceText: function(field, text, change) {
      field.wortsucheText = text;
      if (!field.wortsucheMirror) {
        return;
      }
      const partFrom = Math.max(0, change.from - 1);
      const units = Math.min(text.length, change.from + change.inserted + 1) - partFrom;
      const buffer = _wortsuche_web_text_part(field.wortsucheMirror, units) >> 1;
      // After the call: growing the module's memory makes a new view of it.
      const heap = HEAPU16;
      for (let i = 0; i < units; ++i) {
        heap[buffer + i] = text.charCodeAt(partFrom + i);
      }
      _wortsuche_web_text_replaced(field.wortsucheMirror, change.from, change.removed,
        change.inserted, partFrom, text.length);
    },
    // The steps a field keeps at most.
    historyDepth: 1000,
    // The field's own undo and redo, as a desktop's line edit has them: each change by the
    // user is a step (a run of typed characters one step), Ctrl+Z undoes, Ctrl+Shift+Z and
    // Ctrl+Y redo, and the program's setting of the text starts a new history.
    // It also keeps the field's text (textOf) and its UTF-8 in the module (replaceText), so
    // it is the field's first 'input' listener: every change of the text by the user, the
    // browser (autofill) or an input method comes as an input event; the program's own go
    // through wortsuche_dom_set_value and stepHistory.
    keepHistory: function(field, changed) {
      field.wortsucheHistory = {undo: [], redo: []};
      field.wortsucheChanged = changed;
      let before = null;
      wortsucheDom.on(field, 'beforeinput', (event) => {
        before = event.inputType.startsWith('history') ? null :
          Object.assign(wortsucheDom.selectionOf(field), {type: event.inputType});
      });
      wortsucheDom.on(field, 'input', (event) => {
        const type = event.inputType;
        // The selection before this change: a beforeinput without its input (cancelled, or
        // nothing to change) tells nothing about the next one.
        const selection = before && before.type === type ? before : null;
        before = null;
        const old = wortsucheDom.textOf(field);
        const text = field.value;
        // WebKit fires 'input' for an insertion that the field's maxlength turned away
        // whole: a change of nothing, which is no step and is not reported (inputChanged).
        field.wortsucheInputChanged = text !== old;
        if (!field.wortsucheInputChanged) {
          return;
        }
        const after = wortsucheDom.selectionOf(field);
        let front = null;
        let back = null;
        if (selection && wortsucheDom.changesAtTheSelection.includes(type)) {
          front = Math.min(selection.start, after.start);
          back = Math.min(old.length - selection.end, text.length - after.end);
        }
        const change = wortsucheDom.changeOf(old, text, front, back);
        wortsucheDom.replaceText(field, text, change);
        if (!selection || type.startsWith('history')) {
          return;
        }
        // A change as a step: from `at` on, `removed` was replaced by `inserted`, with the
        // selection before and after it.
        const history = field.wortsucheHistory;
        const step = {type: type, at: change.from,
          removed: old.slice(change.from, change.from + change.removed),
          inserted: text.slice(change.from, change.from + change.inserted),
          before: {start: selection.start, end: selection.end, direction: selection.direction},
          after: after};
        const last = history.undo[history.undo.length - 1];
        const typing = step.type === 'insertText' && step.removed === '' && last &&
          last.type === 'insertText' && history.redo.length === 0 &&
          step.at === last.at + last.inserted.length && last.after.start === step.at &&
          last.after.end === step.at;
        if (typing) {
          last.inserted += step.inserted;
          last.after = step.after;
        } else {
          history.undo.push(step);
          if (history.undo.length > wortsucheDom.historyDepth) {
            history.undo.shift();
          }
        }
        history.redo = [];
      });
      wortsucheDom.on(field, 'keydown', (event) => {
        if (!event.ctrlKey || event.altKey || event.metaKey || wortsucheDom.modalOpen()) {
          return;
        }
        const key = event.key.toLowerCase();
        const undo = key === 'z' && !event.shiftKey;
        if (undo || (key === 'z' && event.shiftKey) || (key === 'y' && !event.shiftKey)) {
          event.preventDefault();
          wortsucheDom.stepHistory(field, undo);
        }
      });
    },
    stepHistory: function(field, undo) {
      const history = field.wortsucheHistory;
      const step = (undo ? history.undo : history.redo).pop();
      if (!step) {
        return;
      }
      (undo ? history.redo : history.undo).push(step);
      const [gone, back] = undo ? [step.inserted, step.removed] : [step.removed, step.inserted];
      const old = wortsucheDom.textOf(field);
      field.value = old.slice(0, step.at) + back + old.slice(step.at + gone.length);
      const text = field.value;
      wortsucheDom.replaceText(field, text, wortsucheDom.changeOf(old, text, step.at,
        old.length - step.at - gone.length));
      const selection = undo ? step.before : step.after;
      field.setSelectionRange(selection.start, selection.end, selection.direction);
      field.wortsucheChanged();
    },
    // Listeners report only while their element lives: from the moment the C++ object goes,
    // nothing more reaches it (removing a focused element may blur it, for one).
    on: function(element, type, listener) {
      element.addEventListener(type, (event) => {
        if (element.wortsucheLive) {
          listener(event);
        }
      });
    },
    add: function(element) {
      element.wortsucheLive = true;
      const id = wortsucheDom.next++;
      wortsucheDom.elements.set(id, element);
      return id;
    },
    get: function(id) {
      return wortsucheDom.elements.get(id);
    },
    // A unique id for the element of a named component (the label's `for` needs one).
    uniqueId: function(name) {
      let id = name || 'w';
      for (let n = 2; document.getElementById(id); ++n) {
        id = name + '-' + n;
      }
      return id;
    },
    // Reports the core's keys of a focusable element, with the modifiers held (Meta too: what
    // a key with it means is the core's choice); an input method's keys stay with it (while
    // it composes, and the key that starts a composition, 229).
    listenForKeys: function(element, handle) {
      const report = (event, down) => {
        if (event.isComposing || event.keyCode === 229) {
          return;
        }
        const key = wortsucheDom.keys[event.key];
        if (key === undefined || wortsucheDom.modalOpen()) {
          return;
        }
        if (!down && event.repeat) {
          return;
        }
        if (_wortsuche_web_key(handle, down ? 1 : 0, key, event.shiftKey ? 1 : 0,
            event.ctrlKey ? 1 : 0, event.altKey ? 1 : 0, event.metaKey ? 1 : 0)) {
          event.preventDefault();
        }
      };
      wortsucheDom.on(element, 'keydown', (event) => report(event, true));
      wortsucheDom.on(element, 'keyup', (event) => report(event, false));
      wortsucheDom.on(element, 'focus', () => _wortsuche_web_focus(handle, 1));
      wortsucheDom.on(element, 'blur', () => _wortsuche_web_focus(handle, 0));
    },
    modalOpen: function() {
      return wortsucheDom.prompts.length > 0;
    },
    // The element's size as its content asks, in whole pixels: one layout for both.
    measure: function(element) {
      const style = element.style;
      const saved = [style.width, style.height];
      style.width = 'auto';
      style.height = 'auto';
      const rect = element.getBoundingClientRect();
      [style.width, style.height] = saved;
      return [Math.ceil(rect.width), Math.ceil(rect.height)];
    },
    showNextPrompt: function() {
      const prompt = wortsucheDom.prompts[0];
      if (!prompt || prompt.dialog.open) {
        return;
      }
      document.body.appendChild(prompt.dialog);
      prompt.dialog.showModal();
      prompt.goOn.focus();
    },
    answerPrompt: function(prompt, answer) {
      if (wortsucheDom.prompts[0] !== prompt) {
        return;
      }
      wortsucheDom.prompts.shift();
      prompt.dialog.close();
      prompt.dialog.remove();
      _wortsuche_web_prompt_answered(prompt.token, answer);
      wortsucheDom.showNextPrompt();
    },
  },

  wortsuche_dom_set_title__deps: ['$wortsucheDom'],
  wortsuche_dom_set_title: function(title) {
    // Each change of the title goes to the browser's tab.
    const text = UTF8ToString(title);
    if (document.title !== text) {
      document.title = text;
    }
  },

  wortsuche_dom_default_title__deps: ['$wortsucheDom'],
  wortsuche_dom_default_title: function() {
    // The page's file name without its extension, as a program's is its executable's.
    const file = decodeURIComponent(location.pathname.split('/').pop() || '');
    const stem = file.replace(/\.[^.]*$/, '') || document.title;
    const size = lengthBytesUTF8(stem) + 1;
    const buffer = _malloc(size);
    stringToUTF8(stem, buffer, size);
    return buffer;
  },

  wortsuche_dom_set_icon__deps: ['$wortsucheDom'],
  wortsuche_dom_set_icon: function(data, size, type) {
    const bytes = HEAPU8.slice(data, data + size);
    const mime = UTF8ToString(type);
    // After the form has come up: the tab's icon is no reason to keep the first focus waiting.
    setTimeout(() => {
      let binary = '';
      for (const byte of bytes) {
        binary += String.fromCharCode(byte);
      }
      const url = 'data:' + mime + ';base64,' + btoa(binary);
      let link = document.querySelector('link[rel="icon"]');
      if (!link) {
        link = document.createElement('link');
        link.rel = 'icon';
        document.head.appendChild(link);
      }
      link.href = url;
    }, 0);
  },

  wortsuche_dom_create_form__deps: ['$wortsucheDom'],
  wortsuche_dom_create_form: function(name, handle) {
    const form = document.createElement('div');
    form.className = 'wortsuche-form';
    form.id = wortsucheDom.uniqueId(UTF8ToString(name));
    // Hidden but laid out, so that its children can be measured before it shows.
    form.style.visibility = 'hidden';
    // A click on the form itself or on a label leaves the focus where it is, as on a desktop.
    form.addEventListener('mousedown', (event) => {
      if (event.target === form || event.target.tagName === 'LABEL') {
        event.preventDefault();
      }
    });
    form.addEventListener('click', (event) => {
      if (event.target.tagName === 'LABEL') {
        event.preventDefault();
      }
    });
    const id = wortsucheDom.add(form);
    form.wortsucheActivated = () => {
      if (form.wortsucheLive && !wortsucheDom.modalOpen()) {
        _wortsuche_web_activated(handle);
      }
    };
    window.addEventListener('focus', form.wortsucheActivated);
    wortsucheDom.screen.appendChild(form);
    return id;
  },

  wortsuche_dom_set_client_size__deps: ['$wortsucheDom'],
  wortsuche_dom_set_client_size: function(id, width, height) {
    const form = wortsucheDom.get(id);
    form.style.width = width + 'px';
    form.style.height = height + 'px';
  },

  wortsuche_dom_show_form__deps: ['$wortsucheDom'],
  wortsuche_dom_show_form: function(id, handle) {
    const form = wortsucheDom.get(id);
    form.style.visibility = '';
    if (document.hasFocus()) {
      _wortsuche_web_activated(handle);
    }
  },

  wortsuche_dom_create_child__deps: ['$wortsucheDom', '$wortsucheNumbers'],
  wortsuche_dom_create_child: function(formId, kind, name, handle) {
    const kinds = wortsucheNumbers.ElementKind;
    const tags = {[kinds.Label]: 'label', [kinds.Edit]: 'input', [kinds.Button]: 'button'};
    const element = document.createElement(tags[kind]);
    element.id = wortsucheDom.uniqueId(UTF8ToString(name));
    if (kind === kinds.Edit) {
      element.type = 'text';
      element.autocomplete = 'off';
      wortsucheDom.keepHistory(element, () => _wortsuche_web_text_changed(handle));
      // An input method's text counts once it is committed; a composition that ends with
      // the text as it was (cancelled, or nothing committed) changed nothing.
      wortsucheDom.on(element, 'input', (event) => {
        if (!event.isComposing && element.wortsucheInputChanged) {
          _wortsuche_web_text_changed(handle);
        }
      });
      let beforeComposition = null;
      wortsucheDom.on(element, 'compositionstart', () => {
        beforeComposition = wortsucheDom.textOf(element);
      });
      wortsucheDom.on(element, 'compositionend', () => {
        const before = beforeComposition;
        beforeComposition = null;
        if (before === null || wortsucheDom.textOf(element) !== before) {
          _wortsuche_web_text_changed(handle);
        }
      });
    } else if (kind === kinds.Button) {
      element.type = 'button';
      // A click with the mouse or by assistive technology. The keys that press a button
      // come as key events first; where the core takes them, no click follows.
      wortsucheDom.on(element, 'click', () => _wortsuche_web_clicked(handle));
    }
    if (kind !== kinds.Label) {
      wortsucheDom.listenForKeys(element, handle);
    }
    wortsucheDom.get(formId).appendChild(element);
    return wortsucheDom.add(element);
  },

  wortsuche_dom_destroy__deps: ['$wortsucheDom'],
  wortsuche_dom_destroy: function(id) {
    const element = wortsucheDom.get(id);
    wortsucheDom.elements.delete(id);
    element.wortsucheLive = false;
    if (element.wortsucheActivated) {
      window.removeEventListener('focus', element.wortsucheActivated);
    }
    element.remove();
  },

  wortsuche_dom_set_bounds__deps: ['$wortsucheDom'],
  wortsuche_dom_set_bounds: function(id, left, top, width, height) {
    const style = wortsucheDom.get(id).style;
    style.left = left + 'px';
    style.top = top + 'px';
    style.width = width + 'px';
    style.height = height + 'px';
  },

  wortsuche_dom_set_text_content__deps: ['$wortsucheDom'],
  wortsuche_dom_set_text_content: function(id, text) {
    wortsucheDom.get(id).textContent = UTF8ToString(text);
  },

  wortsuche_dom_label_size__deps: ['$wortsucheDom'],
  wortsuche_dom_label_size: function(id, size) {
    const [width, height] = wortsucheDom.measure(wortsucheDom.get(id));
    HEAP32[size >> 2] = width;
    HEAP32[(size >> 2) + 1] = height;
  },

  wortsuche_dom_edit_height__deps: ['$wortsucheDom'],
  // Every edit is styled alike, so one measure serves them all.
  wortsuche_dom_edit_height: function(id) {
    if (!wortsucheDom.editHeight) {
      wortsucheDom.editHeight = wortsucheDom.measure(wortsucheDom.get(id))[1];
    }
    return wortsucheDom.editHeight;
  },

  // The text in UTF-16 code units, as the field holds it; ui/utf/utf.hpp's rule gives the same.
  // A U+FEFF in front is the text's own, not a byte order mark for the decoder to drop.
  // Returns 1 when the field holds the text as given, 0 when it made it another (an <input>
  // drops line breaks): then the module reads it whole (wortsuche_dom_value_utf16).
  wortsuche_dom_set_value__deps: ['$wortsucheDom'],
  wortsuche_dom_set_value: function(id, utf16, units) {
    const decoder = new TextDecoder('utf-16le', {ignoreBOM: true});
    const field = wortsucheDom.get(id);
    const text = decoder.decode(HEAPU8.subarray(utf16, utf16 + 2 * units));
    field.value = text;
    field.wortsucheText = field.value;
    field.wortsucheHistory = {undo: [], redo: []};
    return field.wortsucheText === text ? 1 : 0;
  },

  // The field's text reaches the module change by change (replaceText) at the address of
  // the C++ object that keeps it, from now on.
  wortsuche_dom_mirror_text__deps: ['$wortsucheDom'],
  wortsuche_dom_mirror_text: function(id, handle) {
    wortsucheDom.get(id).wortsucheMirror = handle;
  },

  wortsuche_dom_value_units__deps: ['$wortsucheDom'],
  wortsuche_dom_value_units: function(id) {
    return wortsucheDom.textOf(wortsucheDom.get(id)).length;
  },

  // Writes the field's text as UTF-16 code units into the buffer, at most `units` of them.
  wortsuche_dom_value_utf16__deps: ['$wortsucheDom'],
  wortsuche_dom_value_utf16: function(id, buffer, units) {
    const value = wortsucheDom.textOf(wortsucheDom.get(id));
    const count = Math.min(units, value.length);
    const at = buffer >> 1;
    for (let i = 0; i < count; ++i) {
      HEAPU16[at + i] = value.charCodeAt(i);
    }
  },

  wortsuche_dom_set_flag__deps: ['$wortsucheDom', '$wortsucheNumbers'],
  wortsuche_dom_set_flag: function(id, flag, on) {
    const element = wortsucheDom.get(id);
    const flags = wortsucheNumbers.Flag;
    switch (flag) {
      case flags.ReadOnly:
        element.readOnly = !!on;
        break;
      case flags.DefaultLook:
        // The default button: drawn as such, and Enter announced as its key.
        element.classList.toggle('wortsuche-default', !!on);
        if (on) {
          element.setAttribute('aria-keyshortcuts', 'Enter');
        } else {
          element.removeAttribute('aria-keyshortcuts');
        }
        break;
      case flags.PressedLook:
        element.classList.toggle('wortsuche-pressed', !!on);
        break;
    }
  },

  wortsuche_dom_set_max_length__deps: ['$wortsucheDom'],
  wortsuche_dom_set_max_length: function(id, units) {
    const element = wortsucheDom.get(id);
    if (units > 0) {
      element.maxLength = units;
    } else {
      element.removeAttribute('maxlength');
    }
  },

  wortsuche_dom_set_label__deps: ['$wortsucheDom'],
  wortsuche_dom_set_label: function(id, labelId) {
    wortsucheDom.get(labelId).htmlFor = wortsucheDom.get(id).id;
  },

  wortsuche_dom_focus__deps: ['$wortsucheDom'],
  wortsuche_dom_focus: function(id) {
    wortsucheDom.get(id).focus({preventScroll: true});
  },

  wortsuche_dom_select_all__deps: ['$wortsucheDom'],
  wortsuche_dom_select_all: function(id) {
    const element = wortsucheDom.get(id);
    element.setSelectionRange(0, element.value.length, 'backward');
  },

  wortsuche_dom_prompt__deps: ['$wortsucheDom', '$wortsucheNumbers'],
  wortsuche_dom_prompt: function(title, message, token) {
    const dialog = document.createElement('dialog');
    dialog.className = 'wortsuche-prompt';
    dialog.setAttribute('role', 'alertdialog');
    const heading = document.createElement('h1');
    heading.id = wortsucheDom.uniqueId('wortsuche-prompt-title');
    heading.textContent = UTF8ToString(title);
    const text = document.createElement('p');
    text.id = wortsucheDom.uniqueId('wortsuche-prompt-message');
    text.textContent = UTF8ToString(message);
    dialog.setAttribute('aria-labelledby', heading.id);
    dialog.setAttribute('aria-describedby', text.id);
    const buttons = document.createElement('div');
    buttons.className = 'wortsuche-prompt-buttons';
    const goOn = document.createElement('button');
    goOn.type = 'button';
    goOn.textContent = 'Fortfahren';
    goOn.className = 'wortsuche-default';
    const abort = document.createElement('button');
    abort.type = 'button';
    abort.textContent = 'Abbrechen';
    buttons.append(goOn, abort);
    dialog.append(heading, text, buttons);
    const prompt = {dialog: dialog, goOn: goOn, token: token};
    // Escape cancels, as in a message box.
    const answers = wortsucheNumbers.PromptAnswer;
    goOn.addEventListener('click', () => wortsucheDom.answerPrompt(prompt, answers.Continue));
    abort.addEventListener('click', () => wortsucheDom.answerPrompt(prompt, answers.Abort));
    dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      wortsucheDom.answerPrompt(prompt, answers.Abort);
    });
    wortsucheDom.prompts.push(prompt);
    wortsucheDom.showNextPrompt();
  },

  wortsuche_dom_close_prompts__deps: ['$wortsucheDom'],
  wortsuche_dom_close_prompts: function() {
    for (const prompt of wortsucheDom.prompts.splice(0)) {
      prompt.dialog.remove();
    }
  },

  // The main loop waits here, with the browser's own loop running, until wortsuche_dom_wake.
  wortsuche_dom_wait__deps: ['$wortsucheDom'],
  wortsuche_dom_wait: function() {
    return Asyncify.handleSleep((wakeUp) => {
      if (wortsucheDom.woken) {
        wortsucheDom.woken = false;
        wakeUp();
        return;
      }
      wortsucheDom.wake = () => {
        wortsucheDom.wake = null;
        wakeUp();
      };
    });
  },

  wortsuche_dom_wake__deps: ['$wortsucheDom'],
  wortsuche_dom_wake: function() {
    if (wortsucheDom.wake) {
      // Resumed from the browser's loop, not from inside the event that woke it.
      const wake = wortsucheDom.wake;
      setTimeout(wake, 0);
      wortsucheDom.wake = null;
    } else {
      wortsucheDom.woken = true;
    }
  },
});
