/*
 * Carries the reference as the raw bytes of an SRef, copied in by the second constructor and
 * copied out by GetRef, which leaves *ref untouched when it refuses.
 */
#include "ui/ProgramDataObject.h"

#include <cstring>

#include <wx/utils.h>

CProgramDataObject::CProgramDataObject() : wxCustomDataObject(wxDataFormat(kFormatName)) {}

CProgramDataObject::CProgramDataObject(int view, unsigned location)
    : wxCustomDataObject(wxDataFormat(kFormatName)) {
  const SRef ref = MakeRef(view, location);
  SetData(sizeof ref, &ref);
}

CProgramDataObject::SRef CProgramDataObject::MakeRef(int view, unsigned location) {
  SRef ref;
  ref.process = wxGetProcessId();
  ref.view = view;
  ref.location = location;
  return ref;
}

bool CProgramDataObject::GetRef(SRef* ref) const {
  // A default-constructed object holds no bytes yet, so it fails here, before the copy.
  if (GetSize() != sizeof(SRef)) {
    return false;
  }
  SRef held;
  std::memcpy(&held, GetData(), sizeof held);
  if (held.process != wxGetProcessId()) {
    return false;
  }
  *ref = held;
  return true;
}
