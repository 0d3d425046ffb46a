#pragma once
// Text composed by the input method (a dead key and a letter make "ã") is handed to the focused
// field at once, while the display's events are still being read; the keys read before it in the
// same pass are only queued then, and reach the field afterwards. When the user types on while the
// client is busy, the display sends the keys together, and "ação" would arrive as "ãaço". This puts
// the composed text back in its place among them.
class QEvent;
class QObject;

// For the application's notify: when the event is composed text and keys read before it are still
// queued, delivers those keys first. True when the text was then delivered here (to the field that
// has the focus after those keys, or dropped when its field went away meanwhile); false when the
// caller is to deliver it as usual.
bool deliverComposedTextInOrder(QObject* receiver, QEvent* event);
