#pragma once
// What a component implements to receive pointer events from the event system. A component
// derives from SceneComponent (or a widget) and from the handler interfaces it needs; the event
// system finds them with a cast, so nothing has to be registered.
//
// An event goes to the object the pointer hit and, when that object has no handler of the kind,
// to the nearest parent that has one; every enabled handler of that kind on that object is
// called. Handlers run on the main thread inside the frame's input slot and may create, destroy,
// activate and deactivate objects; a handler's object destroyed or deactivated meanwhile gets no
// further events of that pointer (its press, drag and hover end silently).

#include "engine/base/vector.h"

namespace arena {

class SceneObject;

/// Mouse pointer ids; touches use their finger id (0, 1, ...).
inline constexpr int kMousePointerId = -1;

struct PointerEvent {
    int pointerId = kMousePointerId;
    Vector2 position;       ///< screen pixels, origin bottom-left
    Vector2 delta;          ///< pixels moved since the previous frame
    Vector2 pressPosition;  ///< where the pointer went down (the current position before that)
    /// The object under the pointer now (the topmost raycast target), or null. Valid for the call.
    SceneObject* hit = nullptr;
    /// The object that received the pointer down of this press, or null. Valid for the call.
    SceneObject* pressTarget = nullptr;
    bool dragging = false;
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEvent& e) = 0;
};

/// Sent to the object that received the down of the press, wherever the pointer is now.
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEvent& e) = 0;
};

/// Down and up on the same click target (a cancelled touch never clicks).
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEvent& e) = 0;
};

/// The pointer came over the object or one of its children.
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEvent& e) = 0;
};

class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEvent& e) = 0;
};

/// A drag starts once a pressed pointer has moved the event system's drag threshold; the drag
/// target is the nearest object from the press hit upwards with a DragHandler, and keeps the
/// pointer (capture) until it is released.
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEvent& e) = 0;
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(const PointerEvent& e) = 0;
};

class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(const PointerEvent& e) = 0;
};

/// Mouse wheel over the object; `steps` positive away from the user.
class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(const PointerEvent& e, float steps) = 0;
};

/// A component that takes the keyboard when pressed (a text field). A press on anything else
/// takes the focus away. The event system tells the component both changes.
class KeyboardFocusable {
public:
    virtual ~KeyboardFocusable() = default;
    virtual void OnKeyboardFocus(bool focused) { (void)focused; }
    /// True while typed text goes to it (a read-only field may return false).
    virtual bool WantsTextInput() const { return true; }
};

}  // namespace arena
