// docs/events-cancel-backup.md: a listener, a post from another attachment,
// and the counts that wait() hands back.
#include <fbquery/fbquery.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    // Declared before the listener and so destroyed after it: the attachment must outlast the
    // EventListener started on it.
    fbquery::Database listening{};
    fbquery::Database posting{};
    if (listening.connect("VESK", "", path.c_str()) || posting.connect("VESK", "", path.c_str())) {
        return 1;
    }
    // [events]
    fbquery::EventListener listener;
    // Registration comes before the post, so the listener is already waiting for both names when
    // the event is raised.
    if (listener.listen(listening, {"ORDER_ADDED", "ORDER_PAID"})) {
        std::printf("cannot listen: %s\n", listener.errorText().c_str());
        return 1;
    }
    {
        fbquery::Query post{};  // usually a trigger's POST_EVENT, in another program
        // One block posts the same name twice, and Firebird adds such posts up: the loop below
        // should print ORDER_ADDED with a count of 2, not two entries.
        if (post.init(posting.statusVector, posting)
            || post.execute("execute block as begin post_event 'ORDER_ADDED'; "
                            "post_event 'ORDER_ADDED'; end")) {
            return 1;
        }
    }
    fbquery::EventCounts counts;
    if (listener.wait(std::chrono::seconds(10), counts)) {
        std::printf("wait failed: %s\n", listener.errorText().c_str());
        return 1;
    }
    for (const auto& [name, count] : counts) {
        std::printf("%s posted %lu times\n", name.c_str(), count);
    }
    // [events]
    return 0;
}
