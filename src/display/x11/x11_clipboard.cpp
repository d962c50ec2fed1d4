// The X11 backend's clipboard: ownership, requests from other clients and
// transfers in pieces.

#include "display/x11/x11_backend_internal.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace vellisant::platform::x11_detail {

namespace {

// Bounds the bytes clipboard_get collects, whether they come as one value or as the sum of many
// pieces: 64 << 20 is 67,108,864.
constexpr std::size_t kClipboardLimit = std::size_t(64) << 20;
// The error texts in clipboard_get spell out 2 s and 64 MiB, so a change to either limit has to
// change its text too.
constexpr std::uint64_t kClipboardTimeoutMs = 2000;
constexpr std::uint32_t kFormatText = 1;
constexpr std::uint32_t kFormatUnicodeText = 13;

}  // namespace

// The format number is the atom itself, which is why atom_of_format can cast it straight back. The
// server gives every client the same atom for the same name, so programs agree on a format by its
// name alone. An empty name yields 0.
std::uint32_t x11_backend::register_format(const std::string& name) {
  if (name.empty()) return 0;
  return std::uint32_t(XInternAtom(display_, name.c_str(), False));
}

Atom x11_backend::atom_of_format(std::uint32_t format) const {
  if (format == kFormatText) return XA_STRING;
  if (format == kFormatUnicodeText) return utf8_string_;
  return Atom(format);
}

// Takes ownership with a copy of the bytes; nothing is sent to anyone until a client asks and
// answer_request serves it from owned_data_.
clipboard_status x11_backend::clipboard_set(std::uint32_t format, const std::uint8_t* data, std::size_t size,
                                            std::string& why) {
  owned_target_ = atom_of_format(format);
  owned_data_.assign(data, data + size);
  // The offsets of running transfers count into the old bytes and would mix two contents if they
  // went on.
  transfers_.clear();
  XSetSelectionOwner(display_, clipboard_, clipboard_owner_, CurrentTime);
  // XSetSelectionOwner reports no refusal, so the server is asked who the owner is now.
  owns_clipboard_ = XGetSelectionOwner(display_, clipboard_) == clipboard_owner_;
  if (!owns_clipboard_) {
    owned_data_.clear();
    why = "Another program kept the clipboard.";
    return clipboard_status::failed;
  }
  return clipboard_status::ok;
}

// Every request gets a SelectionNotify, including one that is refused: the property then stays
// None, which tells the requestor there is no data and spares it a wait for a timeout.
void x11_backend::answer_request(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = display_;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // Old clients name no property: the target is the property then.
  const Atom property = request.property != None ? request.property : request.target;
  // The requestor's window belongs to another client and can vanish at any moment, so the calls on
  // it may raise X errors.
  error_trap trap(display_);
  if (owns_clipboard_ && request.selection == clipboard_) {
    if (request.target == targets_) {
      // Xlib takes items of format 32 as an array of longs, whatever their size in memory; Atom is
      // an unsigned long and fits.
      Atom list[2] = {targets_, owned_target_};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list), 2);
      reply.property = property;
    } else if (request.target == owned_target_) {
      if (owned_data_.size() > chunk_size_) {
        // Too large for one request: announce the size, then hand it over
        // piece by piece as the requestor deletes the property.
        long size = long(owned_data_.size());
        // Selected before the property is written and the reply sent, so that the requestor's
        // first deletion, which starts the pieces, is not missed.
        XSelectInput(display_, request.requestor, PropertyChangeMask);
        XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        transfers_.push_back({request.requestor, property, request.target, 0});
      } else {
        XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace, owned_data_.data(),
                        int(owned_data_.size()));
      }
      reply.property = property;
    }
  }
  // Sent last: the requestor reads the property as soon as this event arrives.
  XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  trap.ok();
}

// Sends one piece for each deletion by the requestor. With 250 bytes and a chunk size of 100, four
// deletions get pieces of 100, 100, 50 and 0 bytes; the empty one tells the requestor that the
// data is complete.
void x11_backend::continue_transfer(const XPropertyEvent& event) {
  // Writing a piece raises a PropertyNewValue event as well; answering that would overwrite the
  // piece before it was read.
  if (event.state != PropertyDelete) return;
  for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
    if (it->requestor != event.window || it->property != event.atom) continue;
    const std::size_t left = owned_data_.size() > it->offset ? owned_data_.size() - it->offset : 0;
    const std::size_t piece = std::min(left, chunk_size_);
    error_trap trap(display_);
    XChangeProperty(display_, it->requestor, it->property, it->target, 8, PropModeReplace,
                    owned_data_.data() + it->offset, int(piece));
    trap.ok();
    it->offset += piece;
    // The empty piece that ends the transfer has been sent.
    if (piece == 0) transfers_.erase(it);
    // The erase above invalidates the iterator, so the loop must not go on after it.
    return;
  }
}

// True means the event is used up and must not reach translate. That holds for property changes
// matching no transfer too, so clipboard_get has to look at its own property before it calls this.
bool x11_backend::handle_selection_event(XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      answer_request(event.xselectionrequest);
      return true;
    case SelectionClear:
      if (event.xselectionclear.selection == clipboard_) {
        owns_clipboard_ = false;
        owned_data_.clear();
        transfers_.clear();
      }
      return true;
    case PropertyNotify:
      continue_transfer(event.xproperty);
      return true;
    default:
      return false;
  }
}

// Events already waiting are returned even after the deadline; only an empty queue makes it count.
// A signal that interrupts poll leads to another round with the time that is left.
bool x11_backend::next_x_event(XEvent& event, std::uint64_t deadline) {
  for (;;) {
    if (XPending(display_) > 0) {
      XNextEvent(display_, &event);
      return true;
    }
    const std::uint64_t now = now_ms();
    if (now >= deadline) return false;
    pollfd fd = {ConnectionNumber(display_), POLLIN, 0};
    if (::poll(&fd, 1, int(deadline - now)) < 0 && errno != EINTR) return false;
  }
}

clipboard_status x11_backend::clipboard_get(std::uint32_t format, std::vector<std::uint8_t>& data, std::string& why) {
  const Atom target = atom_of_format(format);
  const Window owner = XGetSelectionOwner(display_, clipboard_);
  if (owner == None) {
    why = "The clipboard is empty.";
    return clipboard_status::no_data;
  }
  if (owner == clipboard_owner_ && owns_clipboard_) {
    // Our own selection: no round trip through the server.
    if (target != owned_target_) {
      why = "The clipboard holds no data of the format.";
      return clipboard_status::no_data;
    }
    // The caller's data is replaced only on success, here and at the end; a failure leaves it as
    // it was.
    data = owned_data_;
    return clipboard_status::ok;
  }
  // A value left from an earlier transfer must not be taken for the answer to this request.
  XDeleteProperty(display_, clipboard_owner_, transfer_property_);
  XConvertSelection(display_, clipboard_, target, transfer_property_, clipboard_owner_, CurrentTime);
  XFlush(display_);
  // Set once: the answer and all pieces of an incremental transfer share this time.
  const std::uint64_t deadline = now_ms() + kClipboardTimeoutMs;
  bool incremental = false;
  std::vector<std::uint8_t> collected;
  bool too_large = false;
  // One property's value, deleted as it is read (which asks an incremental
  // sender for the next piece).
  auto read_property = [&](bool& empty) -> bool {
    Atom type = 0;
    int form = 0;
    unsigned long items = 0, after = 0;
    unsigned char* bytes = nullptr;
    empty = true;
    // The length is in units of 4 bytes. With nothing collected it is 16,777,217 units, 4 bytes
    // more than the limit, so exactly 64 MiB still fits and anything larger shows up in the check
    // below. The + 1 also keeps the request above zero once the limit is reached.
    const long room = long((kClipboardLimit - std::min(kClipboardLimit, collected.size())) / 4 + 1);
    if (XGetWindowProperty(display_, clipboard_owner_, transfer_property_, 0, room, True, AnyPropertyType, &type, &form,
                           &items, &after, &bytes) != Success) {
      return false;
    }
    // This value only announces a size. It is not collected, and it must not count as empty, which
    // would end the transfer.
    if (type == incr_ && !incremental) {
      incremental = true;
      empty = false;
    } else {
      // Xlib hands out items of format 32 as longs, so where a long has 8 bytes, 3 items fill 24
      // bytes, not 12.
      const std::size_t unit = form == 16 ? sizeof(short) : form == 32 ? sizeof(long) : 1;
      const std::size_t count = std::size_t(items) * unit;
      empty = count == 0;
      if (after > 0 || collected.size() + count > kClipboardLimit) {
        too_large = true;
      } else if (bytes != nullptr) {
        collected.insert(collected.end(), bytes, bytes + count);
      }
    }
    if (bytes) XFree(bytes);
    return true;
  };

  XEvent event;
  for (;;) {
    if (!next_x_event(event, deadline)) {
      why = "The program that holds the clipboard did not answer within 2 s.";
      return clipboard_status::failed;
    }
    // Ignored once pieces are under way, since from then on PropertyNotify drives the reading.
    if (event.type == SelectionNotify && event.xselection.requestor == clipboard_owner_ && !incremental) {
      if (event.xselection.property == None) {
        why = "The clipboard holds no data of the format.";
        return clipboard_status::no_data;
      }
      bool empty = false;
      if (!read_property(empty)) {
        why = "The clipboard data could not be read.";
        return clipboard_status::failed;
      }
      if (!incremental || too_large) break;
      continue;
    }
    if (event.type == PropertyNotify && event.xproperty.window == clipboard_owner_ &&
        event.xproperty.atom == transfer_property_) {
      // Reading deletes the property, which raises an event of its own to skip. The new value
      // written before SelectionNotify is skipped too; it is read when that event arrives.
      if (!incremental || event.xproperty.state != PropertyNewValue) continue;
      bool empty = false;
      if (!read_property(empty)) {
        why = "The clipboard data could not be read.";
        return clipboard_status::failed;
      }
      if (too_large || empty) break;
      continue;
    }
    // Other clients may ask for data or wait for their next piece meanwhile, so they are served
    // from within this loop.
    if (handle_selection_event(event)) continue;
    // Everything else keeps its place for the next pump.
    if (!XFilterEvent(&event, None)) translate(event);
  }
  if (too_large) {
    why = "The clipboard data is larger than 64 MiB.";
    return clipboard_status::failed;
  }
  data = std::move(collected);
  return clipboard_status::ok;
}

}  // namespace vellisant::platform::x11_detail
