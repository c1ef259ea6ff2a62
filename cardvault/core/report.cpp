#include "cardvault/core/report.h"

#include "cardvault/core/messages.h"

namespace cardvault {

std::string_view StatusText(StatusMessage message) {
  switch (message) {
  case StatusMessage::Done:
    return messages::DONE;
  case StatusMessage::CommunicationError:
    return messages::COMMUNICATION_ERROR;
  case StatusMessage::NoCard:
    return messages::NO_CARD;
  case StatusMessage::Keep:
  case StatusMessage::Clear:
    break;
  }
  return {};
}

Report ReportOf(const base::Status& status, bool refresh_on_success) {
  Report report;
  if (status) {
    report.message = StatusMessage::Done;
    report.refresh = refresh_on_success;
  } else if (IsLinkFailure(status.Failure())) {
    report.message = StatusMessage::CommunicationError;
  } else {
    report.box = status.Failure().Message();
    // A card that changed since it was listed is shown as it is now.
    report.refresh = status.Failure().Code() == base::ErrorCode::Changed;
  }
  return report;
}

} // namespace cardvault
