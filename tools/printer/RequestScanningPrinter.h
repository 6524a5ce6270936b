#pragma once
// A printer that finds its requests in the bytes it receives: label data between them is passed
// over, each whole request is counted and answered, and a request cut off at the end of a write is
// kept until its rest arrives. A family simulator says what a request looks like and what the
// printer answers.

#include "SimulatedPrinter.h"

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

class CRequestScanningPrinter : public CSimulatedPrinter {
public:
  // How many requests of this kind came.
  int RequestCount(const std::string& strKind) const;

protected:
  enum class EScan {
    NoRequest,  // no request starts here
    NeedMore,   // a request may start here; its rest is still to come
    Request,    // a whole request of cbLength bytes, of the kind strKind
  };
  struct TScan {
    TScan(EScan eWhat = EScan::NoRequest, size_t cbBytes = 0, std::string strOfKind = {})
        : eScan(eWhat), cbLength(cbBytes), strKind(std::move(strOfKind)) {}
    EScan eScan;
    size_t cbLength;
    std::string strKind;
  };

  // A request of fixed bytes at the start of the bytes.
  static TScan ScanFixed(std::string_view bytes, std::string_view request, const std::string& strKind);
  // The first of several fixed requests at the start of the bytes; a request's kind is its bytes.
  static TScan ScanFixedAny(std::string_view bytes, std::initializer_list<std::string_view> requests);

  // The request at the start of the bytes, if any.
  virtual TScan ScanRequest(std::string_view bytes) const = 0;
  // The printer's answer to a whole request (empty: none); called with the lock held.
  virtual std::string Answer(std::string_view request, const std::string& strKind) = 0;

  void OnReceived(const std::string& strBytes) override;

private:
  std::string m_strPending;  // the bytes from where a request may begin
  std::map<std::string, int> m_mapCounts;
};
