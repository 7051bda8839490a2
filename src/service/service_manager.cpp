// ServiceManager: attaching, the server's version, and backup and restore,
// whose output is read line by line until gbak says it has finished.
#include "parameter_block/page_size.h"
#include "service/service_request.h"
#include "status/status_text.h"
#include "status/status_words.h"

#include <fbquery/service_manager.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace fbquery {
namespace {

using detail::ServiceRequest;

/// Room for one line of output and for the version text.
constexpr unsigned short answerSize = 16384;

/// The text of an answer that starts with `item` and a two-byte length;
/// false when the answer holds another item.
bool answerText(const std::vector<char>& answer, char item, std::string& text)
{
    if (answer[0] != item) {
        return false;
    }
    const auto length = static_cast<std::size_t>(isc_vax_integer(answer.data() + 1, 2));
    text.assign(answer.data() + 3, std::min(length, answer.size() - 3));
    return true;
}

/// Reads the next line of output into `line`: true when the read failed
/// (gbak's errors arrive so), `line` empty at the end of the output.
bool nextLine(ISC_STATUS* status, isc_svc_handle* handle, std::vector<char>& answer,
              std::string& line)
{
    const char item = isc_info_svc_line;
    if (isc_service_query(status, handle, nullptr, 0, nullptr, 1, &item, answerSize, answer.data())
        != 0) {
        return true;
    }
    // No line item at all is the end of the output too.
    if (!answerText(answer, item, line)) {
        line.clear();
    }
    return false;
}

/// Waits until the service of the last start has ended: Firebird 5 hands out
/// gbak's error before that, and refuses the next start "Service is currently
/// busy" until then. Bounded, for a service that never says it has ended.
void awaitEnd(isc_svc_handle* handle)
{
    const char item = isc_info_svc_running;
    for (int poll = 0; poll < 10000; ++poll) {
        ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
        char answer[16] = {};
        // The item, then a four-byte flag: 1 while the service runs.
        if (isc_service_query(scratch, handle, nullptr, 0, nullptr, 1, &item, sizeof answer, answer)
                != 0
            || answer[0] != item || isc_vax_integer(answer + 1, 4) == 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/// Reads the output until gbak has finished; true when a read failed. A
/// progress callback that throws: the rest of the output is read (gbak runs
/// to its end), then the exception goes on to the caller.
bool readOutput(ISC_STATUS* status, isc_svc_handle* handle, const ServiceOutput& progress)
{
    std::vector<char> answer(answerSize);
    std::string line;
    for (;;) {
        if (nextLine(status, handle, answer, line)) {
            return true;
        }
        if (line.empty()) {
            return false;
        }
        if (progress) {
            try {
                progress(line);
            } catch (...) {
                while (!nextLine(status, handle, answer, line) && !line.empty()) {
                    // gbak runs on to its end; its lines go nowhere.
                }
                awaitEnd(handle);
                throw;
            }
        }
    }
}

/// Starts the request (again while the previous service is still ending),
/// reads its output until gbak has finished and waits until the service has
/// ended; true when the start or a read failed.
bool runAction(ISC_STATUS* status, isc_svc_handle* handle, const ServiceRequest& request,
               const ServiceOutput& progress)
{
    if (request.refused()) {
        detail::report(status, isc_bad_spb_form, detail::refusedServiceRequest);
        return true;
    }
    // Firebird 5 may still be ending the previous service, after it said it
    // has ended: a start refused as busy then is tried again, bounded.
    for (int attempt = 0;; ++attempt) {
        if (isc_service_start(status, handle, nullptr, request.length(), request.data()) == 0) {
            break;
        }
        if (status[1] != isc_svc_in_use || attempt == 2000) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool failed = readOutput(status, handle, progress);
    awaitEnd(handle);
    return failed;
}

}  // namespace

ServiceManager::~ServiceManager()
{
    if (svcHandle != 0) {
        ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
        isc_service_detach(scratch, &svcHandle);
    }
}

bool ServiceManager::connect(const std::string& host, const std::string& user,
                             const std::string& password)
{
    char block[detail::longestAttachSpb];
    const std::size_t length = detail::attachBlock(user, password, block);
    const std::string name = host.empty() ? "service_mgr" : host + ":service_mgr";
    if (length == 0 || name.size() > detail::maxAttachText) {
        detail::reportCode(statusVector, isc_bad_spb_form);
        return true;
    }
    return isc_service_attach(statusVector, static_cast<unsigned short>(name.size()), name.c_str(),
                              &svcHandle, static_cast<unsigned short>(length), block)
           != 0;
}

void ServiceManager::disconnect() { isc_service_detach(statusVector, &svcHandle); }

bool ServiceManager::backup(const std::string& database, const std::string& file,
                            const ServiceOutput& progress)
{
    ServiceRequest request(isc_action_svc_backup);
    request.text(isc_spb_dbname, database);
    request.text(isc_spb_bkp_file, file);
    if (progress) {
        request.flag(isc_spb_verbose);
    }
    return runAction(statusVector, &svcHandle, request, progress);
}

bool ServiceManager::restore(const std::string& file, const std::string& database,
                             const RestoreOptions& options, const ServiceOutput& progress)
{
    if (options.pageSize != 0 && !detail::isPageSize(options.pageSize)) {
        detail::report(statusVector, isc_bad_spb_form, detail::refusedRestorePageSize);
        return true;
    }
    ServiceRequest request(isc_action_svc_restore);
    request.text(isc_spb_bkp_file, file);
    request.text(isc_spb_dbname, database);
    request.number(isc_spb_options, options.replace ? isc_spb_res_replace : isc_spb_res_create);
    if (options.pageSize != 0) {
        request.number(isc_spb_res_page_size, static_cast<std::uint32_t>(options.pageSize));
    }
    if (progress) {
        request.flag(isc_spb_verbose);
    }
    return runAction(statusVector, &svcHandle, request, progress);
}

std::string ServiceManager::serverVersion()
{
    const char item = isc_info_svc_server_version;
    std::vector<char> answer(answerSize);
    std::string version;
    if (isc_service_query(statusVector, &svcHandle, nullptr, 0, nullptr, 1, &item, answerSize,
                          answer.data())
        == 0) {
        answerText(answer, item, version);
    }
    return version;
}

std::string ServiceManager::errorText() const { return detail::messages(statusVector); }

}  // namespace fbquery
