/*
 * Loads and saves the port choice through wxWidgets' global configuration object. Reading and
 * writing each move the store's current group to the input keys, then to the output keys, because
 * the key names are relative to it. A scoped guard puts the group back on return.
 */
#include "ivra/midi/StreamSpec.h"

#include <wx/config.h>

namespace Ivra {
namespace MIDI {

namespace {

const char* const kNoName = "<no name>";

// Restores the store's current group, so that keys kept at the root stay there.
class CPathKeeper {
public:
  explicit CPathKeeper(wxConfigBase& config) : m_config(config), m_path(config.GetPath()) {}
  ~CPathKeeper() { m_config.SetPath(m_path); }
  CPathKeeper(const CPathKeeper&) = delete;
  CPathKeeper& operator=(const CPathKeeper&) = delete;

private:
  wxConfigBase& m_config;
  // A copy, because SetPath changes the string that GetPath refers to.
  wxString m_path;
};

}  // namespace

bool CStreamSpec::IsPortName(const wxString& name) {
  return !name.empty() && name != kNoName && name != "<Disabled>";
}

void CStreamSpec::ConfigRead() {
  *this = CStreamSpec();
  // Set before the store is looked up, so the early return leaves these names and not empty ones.
  m_inputName = kNoName;
  m_outputName = kNoName;
  // Never made on demand: the application installs its one store.
  wxConfigBase* config = wxConfigBase::Get(false);
  if (config == nullptr) {
    return;
  }
  const CPathKeeper keeper(*config);
  config->SetPath("/MIDI/In/");
  m_inputName = config->Read("Name", kNoName);
  // The fallbacks 8 and 2048 repeat the default constructor's; change both together.
  m_bufferCount = static_cast<int>(config->ReadLong("BufferCnt", 8));
  m_bufferSize = static_cast<int>(config->ReadLong("BufferSize", 2048));
  config->SetPath("/MIDI/Out/");
  m_outputName = config->Read("Name", kNoName);
}

void CStreamSpec::ConfigWrite() const {
  wxConfigBase* config = wxConfigBase::Get(false);
  if (config == nullptr) {
    return;
  }
  const CPathKeeper keeper(*config);
  config->SetPath("/MIDI/In/");
  config->Write("Name", m_inputName);
  config->Write("BufferCnt", static_cast<long>(m_bufferCount));
  config->Write("BufferSize", static_cast<long>(m_bufferSize));
  config->SetPath("/MIDI/Out/");
  config->Write("Name", m_outputName);
}

}  // namespace MIDI
}  // namespace Ivra
