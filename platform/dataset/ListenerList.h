// The listeners a dataset or a data source tells of its changes, in the order they joined.
//
// Handlers run while a change is told may make or destroy controls and data sources (a window
// rebuilding its bound controls), so the list stays sound under them without copying it for every
// change:
// - a listener that leaves while a change is told leaves a gap, closed when the telling ends, and
//   hears nothing more;
// - one that joins meanwhile hears the next change, not this one;
// - when a handler destroys the owner of the list, the telling stops there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace corvane::data {

template <typename T>
class ListenerList {
public:
    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;
    ~ListenerList() {
        if (m_gone) {
            *m_gone = true;
        }
    }

    void Add(T* listener) { m_items.push_back(listener); }
    void Remove(T* listener) {
        auto it = std::find(m_items.begin(), m_items.end(), listener);
        if (it == m_items.end()) {
            return;
        }
        if (m_telling > 0) {
            *it = nullptr;
            m_gaps = true;
        } else {
            m_items.erase(it);
        }
    }
    // The listeners present, gaps left out.
    template <typename Visit>
    void ForEachPresent(Visit&& visit) const {
        for (T* listener : m_items) {
            if (listener) {
                visit(*listener);
            }
        }
    }

    // Held while a change is told. The listeners are those present when Tell is called.
    class Telling {
    public:
        explicit Telling(ListenerList& list) : m_list(list), m_outer(std::exchange(list.m_gone, &m_listGone)) {
            ++list.m_telling;
        }
        Telling(const Telling&) = delete;
        Telling& operator=(const Telling&) = delete;
        ~Telling() {
            if (m_listGone) {
                // A telling further out learns it too.
                if (m_outer) {
                    *m_outer = true;
                }
                return;
            }
            m_list.m_gone = m_outer;
            if (--m_list.m_telling == 0 && m_list.m_gaps) {
                std::erase(m_list.m_items, nullptr);
                m_list.m_gaps = false;
            }
        }
        // Calls tell(listener) for each listener present now; false when a handler destroyed the list.
        template <typename Told>
        bool Tell(Told&& tell) {
            if (m_listGone) {
                return false;
            }
            const size_t count = m_list.m_items.size();
            for (size_t i = 0; i < count; ++i) {
                if (T* listener = m_list.m_items[i]) {
                    tell(*listener);
                    if (m_listGone) {
                        return false;
                    }
                }
            }
            return true;
        }

    private:
        ListenerList& m_list;
        bool* m_outer;
        bool m_listGone = false;
    };

private:
    std::vector<T*> m_items;
    int m_telling = 0;
    bool m_gaps = false;
    // The flag of the innermost telling, set when the list is destroyed during it.
    bool* m_gone = nullptr;
};

} // namespace corvane::data
