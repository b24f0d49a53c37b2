// HTTP GET over one reused connection: status, Content-Length and the body, with timeouts.
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <mutex>

namespace net {

namespace {

// Fetches a URL with libcurl and streams the body to an HttpReceiver. Init creates the one curl
// handle, which Get reuses so that connections can be kept open. During a transfer curl calls
// WriteBody, which announces the response through StartOnce and then passes on each chunk; Get
// afterwards turns curl's outcome into the HttpResult.
const long kDefaultConnectTimeoutSeconds = 10;
const long kDefaultStallTimeoutSeconds = 30;

// State of one request, shared between Get and the write callback. It lives on Get's stack, which
// is enough because curl_easy_perform returns only when the transfer is over.
struct Transfer {
    CURL* curl;
    HttpReceiver* receiver;
    HttpResult* result;
    bool started;
    bool stopped;
};

// Reports status and length to the receiver on the first call only; later calls just return true.
// They are read here because the headers are complete by the time body data arrives.
bool StartOnce(Transfer& t) {
    if (t.started)
        return true;
    t.started = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.result->status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        t.result->contentLength = length;
    if (!t.receiver->OnStart(t.result->status, t.result->contentLength))
        t.stopped = true;
    return !t.stopped;
}

// Returning any count other than the bytes offered makes curl abort, which is how a receiver's
// refusal ends the transfer. Refused chunks are not counted in received.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    if (!StartOnce(t))
        return 0;
    if (!t.receiver->OnData(data, bytes)) {
        t.stopped = true;
        return 0;
    }
    t.result->received += static_cast<int64_t>(bytes);
    return bytes;
}

void GlobalInit() {
    static std::once_flag once;
    // Runs the process-wide curl setup a single time, even if several threads create clients at
    // once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpClient::HttpClient()
    : connectTimeoutSeconds(kDefaultConnectTimeoutSeconds),
      stallTimeoutSeconds(kDefaultStallTimeoutSeconds),
      totalTimeoutMs(0),
      curl_(nullptr) {}

HttpClient::~HttpClient() {
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

bool HttpClient::Init(const std::string& userAgent) {
    GlobalInit();
    userAgent_ = userAgent;
    curl_ = curl_easy_init();
    return curl_ != nullptr;
}

bool HttpClient::Get(const std::string& host, int port, const std::string& path, HttpReceiver& receiver,
                     HttpResult& result) {
    result = HttpResult();
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl) {
        result.error = "not initialised";
        return false;
    }
    std::string url = "http://" + host + ":" + std::to_string(port) + path;
    Transfer t{curl, &receiver, &result, false, false};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");

    // Options stay on the reused handle, so each call sets them again; this also picks up changes
    // to the public timeout fields.
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.empty() ? nullptr : userAgent_.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Keeps curl from using signals for timeouts, which matters in a program with threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    // A transfer that moves less than one byte per second for the stall time is given up.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

    CURLcode code = curl_easy_perform(curl);
    // The handle outlives this list, so it must drop its pointer before the list is freed.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    long requestBytes = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestBytes);
    result.connected = requestBytes > 0;
    // A failed connect can end with the same curl code; requiring connected keeps that case out.
    result.stalled = result.connected && code == CURLE_OPERATION_TIMEDOUT;

    bool responded = false;
    if (code == CURLE_OK) {
        StartOnce(t);  // an empty body never reached the write callback
        responded = true;
    } else if (t.started) {
        // The transfer broke off after body data had begun, so a status is known and Get returns
        // true with complete left false.
        responded = true;
    }
    if (!responded) {
        result.error = curl_easy_strerror(code);
        return false;
    }
    // A stop asked for by the receiver is not reported as an error.
    if (code != CURLE_OK && !t.stopped)
        result.error = curl_easy_strerror(code);
    // Without an announced length (-1), a clean end of the transfer is enough.
    result.complete = code == CURLE_OK && !t.stopped &&
                      (result.contentLength < 0 || result.received == result.contentLength);
    return true;
}

std::string HttpClient::EscapeSegment(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes from 0x80 up positive, so the shift gives a valid index. A '/'
    // (0x2F) becomes %2F.
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace net
