#pragma once
/* The floor of the calls bench: a plain epoll echo server in C on its own thread, one event
   loop, every byte read written back at once. No framing, no JSON, no thread hand-over. */

#ifdef __cplusplus
extern "C" {
#endif

/* Listens on a free loopback port (written to *port) and serves on a new thread.
   0 on success, -1 when the socket or the thread could not be made. One server at a time. */
int korvan_echo_floor_start(unsigned short *port);
/* Stops the thread and closes every socket. */
void korvan_echo_floor_stop(void);

/* The same server in a process of its own (as every server under test is), forked from this
   one and ended with it, before korvan_echo_floor_start. 0 on success, with its port in *port
   and its process in *pid. */
int korvan_echo_floor_start_process(unsigned short *port, int *pid);
/* Ends that process. */
void korvan_echo_floor_stop_process(int pid);

#ifdef __cplusplus
}
#endif
