#pragma once

#include <cstddef>
#include <vector>

#include "ivra/zip/IZip.h"

// Records every progress report; answers true (cancel) on call number
// cancelAt, counted from 1, or never when it is 0.
class CRecordingProgress : public Ivra::Zip::IZip {
public:
  explicit CRecordingProgress(size_t cancelAt = 0) : m_cancelAt(cancelAt) {}

  bool OnProgress(double percent) override {
    m_calls.push_back(percent);
    return m_calls.size() == m_cancelAt;
  }

  const std::vector<double>& Calls() const { return m_calls; }

private:
  size_t m_cancelAt;
  std::vector<double> m_calls;
};
