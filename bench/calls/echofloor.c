/*
 * Echoes back every byte it reads on loopback TCP connections, with one level-triggered epoll loop
 * watching a listening socket, an eventfd used as a stop signal and every client connection.
 * open_server puts those three descriptors into the globals; korvan_echo_floor_start runs the loop
 * on a new thread, while korvan_echo_floor_start_process forks, runs the loop in the child and
 * closes the parent's copies. Bytes that cannot be written back at once are kept per connection,
 * which is then watched for writability until they drain. The globals hold one server at a time,
 * and the process start refuses while they are in use.
 */
#include "echofloor.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

/* kBufSize is the most one read takes; kMaxEvents is the most events one epoll_wait returns. */
enum { kMaxEvents = 256, kBufSize = 65536 };

/* What a connection has read but not yet written back. */
struct conn
{
    int fd;
    /* Heap buffer of size bytes, of which the first done have been written; size 0 means nothing
       is pending, which serve_readable checks. */
    char *pending;
    size_t size;
    size_t done;
};

/* The addresses of g_listen and g_stop serve as epoll tags, so the loop can tell them apart from
   conn pointers. */
static int g_listen = -1;
static int g_epoll = -1;
static int g_stop = -1;
static pthread_t g_thread;

static void drop(struct conn *c)
{
    /* Removed from the epoll set before the close, then the connection's memory is freed; c must
       not be used afterwards. */
    epoll_ctl(g_epoll, EPOLL_CTL_DEL, c->fd, NULL);
    close(c->fd);
    free(c->pending);
    free(c);
}

/* Writes what is pending; 0 when all went out, 1 when the socket is full, -1 on error. */
static int flush_pending(struct conn *c)
{
    while (c->done < c->size) {
        const ssize_t k = write(c->fd, c->pending + c->done, c->size - c->done);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? 1 : -1;
        }
        c->done += (size_t)k;
    }
    /* Both reset once drained, so the next read takes the direct write-back path again. */
    c->size = c->done = 0;
    return 0;
}

/* Reads until the socket is empty; returns -1 on end of stream or a read error, which makes the
   caller drop the connection, else 0. */
static int serve_readable(struct conn *c, char *buf)
{
    for (;;) {
        const ssize_t k = read(c->fd, buf, kBufSize);
        if (k == 0)
            return -1;
        if (k < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? 0 : -1;
        }
        if (c->size == 0) {
            /* The usual case: written back at once, without copying. */
            ssize_t w = write(c->fd, buf, (size_t)k);
            /* EAGAIN and EINTR count as nothing written, so the whole chunk is queued. */
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                return -1;
            if (w < 0)
                w = 0;
            if (w == k)
                continue;
            /* Example: 1000 bytes read, 600 written, so the last 400 are kept with done at 0. */
            const size_t rest = (size_t)(k - w);
            char *p = realloc(c->pending, rest);
            if (!p)
                return -1;
            c->pending = p;
            memcpy(c->pending, buf + w, rest);
            c->size = rest;
            c->done = 0;
        } else {
            /* Already behind: new bytes go after the pending ones, so the echo keeps its order. */
            char *p = realloc(c->pending, c->size + (size_t)k);
            if (!p)
                return -1;
            c->pending = p;
            memcpy(c->pending + c->size, buf, (size_t)k);
            c->size += (size_t)k;
        }
        /* Once anything is pending, writability is watched too and reading stops here;
           level-triggered epoll reports the unread bytes again later. */
        struct epoll_event ev = {.events = EPOLLIN | EPOLLOUT, .data.ptr = c};
        epoll_ctl(g_epoll, EPOLL_CTL_MOD, c->fd, &ev);
        return 0;
    }
}

static void accept_all(void)
{
    for (;;) {
        /* On the non-blocking listening socket this accepts until the backlog is empty (EAGAIN) or
           accept4 fails. */
        const int fd = accept4(g_listen, NULL, NULL, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        struct conn *c = calloc(1, sizeof *c);
        if (!c) {
            close(fd);
            continue;
        }
        c->fd = fd;
        /* Only readability at first; EPOLLOUT is added only while bytes are pending. */
        struct epoll_event ev = {.events = EPOLLIN, .data.ptr = c};
        if (epoll_ctl(g_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
            close(fd);
            free(c);
        }
    }
}

static void *run(void *unused)
{
    (void)unused;
    /* Static, so the 64 KiB buffer is not on the thread's stack; a forked child has its own copy. */
    static char buf[kBufSize];
    struct epoll_event events[kMaxEvents];
    for (;;) {
        const int n = epoll_wait(g_epoll, events, kMaxEvents, -1);
        if (n < 0 && errno != EINTR)
            return NULL;
        for (int i = 0; i < n; ++i) {
            void *p = events[i].data.ptr;
            /* Stopping leaves open connections as they are. */
            if (p == &g_stop)
                return NULL;
            if (p == &g_listen) {
                accept_all();
                continue;
            }
            struct conn *c = p;
            /* Errors and hang-ups drop the connection before anything more is read or written. */
            if (events[i].events & (EPOLLERR | EPOLLHUP)) {
                drop(c);
                continue;
            }
            /* Pending bytes go out before new ones are read, and only when some are pending. */
            if ((events[i].events & EPOLLOUT) && c->size > 0) {
                const int r = flush_pending(c);
                if (r < 0) {
                    drop(c);
                    continue;
                }
                /* Drained: back to reading only. When the socket is still full (1), EPOLLOUT stays
                   on. */
                if (r == 0) {
                    struct epoll_event ev = {.events = EPOLLIN, .data.ptr = c};
                    epoll_ctl(g_epoll, EPOLL_CTL_MOD, c->fd, &ev);
                }
            }
            if ((events[i].events & EPOLLIN) && serve_readable(c, buf) < 0)
                drop(c);
        }
    }
}

/* The listening socket, the epoll set and the stop event, in the globals. */
static int open_server(unsigned short *port)
{
    struct epoll_event ev = {.events = EPOLLIN, .data.ptr = &g_listen};
    struct epoll_event stop = {.events = EPOLLIN, .data.ptr = &g_stop};
    g_listen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (g_listen < 0)
        return -1;
    const int one = 1;
    setsockopt(g_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    /* Port 0, left by the memset, lets the kernel pick a free port, read back by getsockname. */
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(g_listen, (struct sockaddr *)&a, sizeof a) != 0 || listen(g_listen, 4096) != 0 ||
        getsockname(g_listen, (struct sockaddr *)&a, &len) != 0)
        goto fail;
    *port = ntohs(a.sin_port);
    g_epoll = epoll_create1(EPOLL_CLOEXEC);
    g_stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (g_epoll < 0 || g_stop < 0)
        goto fail;
    if (epoll_ctl(g_epoll, EPOLL_CTL_ADD, g_listen, &ev) != 0 ||
        epoll_ctl(g_epoll, EPOLL_CTL_ADD, g_stop, &stop) != 0)
        goto fail;
    return 0;
fail:
    if (g_listen >= 0)
        close(g_listen);
    if (g_epoll >= 0)
        close(g_epoll);
    if (g_stop >= 0)
        close(g_stop);
    g_listen = g_epoll = g_stop = -1;
    return -1;
}

int korvan_echo_floor_start(unsigned short *port)
{
    if (open_server(port) != 0)
        return -1;
    if (pthread_create(&g_thread, NULL, run, NULL) != 0) {
        close(g_listen);
        close(g_epoll);
        close(g_stop);
        g_listen = g_epoll = g_stop = -1;
        return -1;
    }
    return 0;
}

int korvan_echo_floor_start_process(unsigned short *port, int *pid)
{
    /* Refuses while the globals hold a server. */
    if (g_listen >= 0 || open_server(port) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        /* The child is killed when the parent dies; its loop ends only by a signal, as nobody
           writes to its copy of the stop event. */
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        run(NULL);
        _exit(0);
    }
    /* The parent closes its copies; the child keeps serving on its own. */
    close(g_listen);
    close(g_epoll);
    close(g_stop);
    g_listen = g_epoll = g_stop = -1;
    if (child < 0)
        return -1;
    *pid = (int)child;
    return 0;
}

void korvan_echo_floor_stop_process(int pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    /* Reaped after SIGKILL so no zombie is left. */
    waitpid(pid, NULL, 0);
}

void korvan_echo_floor_stop(void)
{
    if (g_stop < 0)
        return;
    const unsigned long long one = 1;
    /* Writing 1 to the eventfd wakes the loop, which returns on the stop tag; joined only if the
       write went through. */
    if (write(g_stop, &one, sizeof one) == sizeof one)
        pthread_join(g_thread, NULL);
    /* Connections still open are left to the process's end: the bench stops last. */
    close(g_listen);
    close(g_epoll);
    close(g_stop);
    g_listen = g_epoll = g_stop = -1;
}
