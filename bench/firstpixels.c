// SPDX-License-Identifier: MIT

/*
 * Measures how long a program takes from its start to its first pixels on
 * the X server, the same way for any program: it watches the screen from
 * outside, so the program needs no cooperation. It starts the program, waits
 * for the first top-level window to be mapped, then reads that window's area
 * of the screen until it is no longer a single colour (the root behind it is
 * one colour when the server runs with a black root, and the window has
 * drawn something as soon as it is not). Then it ends the program.
 *
 * Usage: first-pixels [--timeout SECONDS] PROGRAM [ARGUMENTS...]
 * Prints: mapped_ms=M first_pixels_ms=F cpu_ms=C
 *   M and F are milliseconds since the start; C is the CPU time the program
 *   had used when its first pixels were seen (from /proc, -1 when unknown),
 *   which a busy machine disturbs far less than the elapsed times.
 * Exits 1 when the program never showed anything in time or ended first.
 */

#define _POSIX_C_SOURCE 200809L

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e3 + (double)now.tv_nsec / 1e6;
}

static void Pause(long microseconds)
{
    const struct timespec wait = { 0, microseconds * 1000 };
    nanosleep(&wait, NULL);
}

static pid_t gChild = 0;
static Display* gDisplay = NULL;

static void EndChild(void)
{
    if (gChild <= 0)
        return;
    kill(gChild, SIGTERM);
    int status;
    waitpid(gChild, &status, 0);
    gChild = 0;
}

/* CPU time of the child so far in milliseconds: all its threads, those that
 * already ended included (the scheduler's account in /proc/PID/schedstat is
 * the main thread's alone). */
static double ChildCpu(void)
{
    clockid_t clock;
    struct timespec used;
    if (clock_getcpuclockid(gChild, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1;
    return (double)used.tv_sec * 1e3 + (double)used.tv_nsec / 1e6;
}

static int ChildEnded(void)
{
    int status;
    if (gChild > 0 && waitpid(gChild, &status, WNOHANG) == gChild) {
        gChild = 0;
        return 1;
    }
    return 0;
}

static int Give(const char* what)
{
    fprintf(stderr, "first-pixels: %s\n", what);
    EndChild();
    if (gDisplay)
        XCloseDisplay(gDisplay);
    return 1;
}

/* Whether every pixel of the image has the same value. */
static int Uniform(XImage* image)
{
    const unsigned long first = XGetPixel(image, 0, 0);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (XGetPixel(image, x, y) != first)
                return 0;
    return 1;
}

int main(int argc, char** argv)
{
    double timeout = 10.0;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--timeout") == 0) {
        timeout = atof(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: first-pixels [--timeout SECONDS] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = gDisplay = XOpenDisplay(NULL);
    if (!display)
        return Give("cannot open the display");
    const Window root = DefaultRootWindow(display);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    const double deadline = start + timeout * 1e3;
    gChild = fork();
    if (gChild < 0)
        return Give("cannot start a process");
    if (gChild == 0) {
        execvp(argv[first], &argv[first]);
        perror("first-pixels: exec");
        _exit(127);
    }

    /* The first top-level window the program maps. */
    Window window = None;
    double mapped = 0;
    while (window == None) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect && window == None) {
                window = event.xmap.window;
                mapped = Now();
            }
        }
        if (window != None)
            break;
        if (ChildEnded())
            return Give("the program ended before it mapped a window");
        if (Now() > deadline)
            return Give("no window was mapped in time");
        struct pollfd connection = { ConnectionNumber(display), POLLIN, 0 };
        poll(&connection, 1, 5);
    }

    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return Give("the window went away");
    int x = attributes.x, y = attributes.y;
    int right = x + attributes.width, bottom = y + attributes.height;
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
    right = right > screenWidth ? screenWidth : right;
    bottom = bottom > screenHeight ? screenHeight : bottom;
    if (right <= x || bottom <= y)
        return Give("the window is off the screen");

    for (;;) {
        XImage* image
            = XGetImage(display, root, x, y, (unsigned)(right - x), (unsigned)(bottom - y), AllPlanes, ZPixmap);
        const double seen = Now();
        if (image) {
            const int drawn = !Uniform(image);
            XDestroyImage(image);
            if (drawn) {
                printf("mapped_ms=%.1f first_pixels_ms=%.1f cpu_ms=%.1f\n", mapped - start, seen - start, ChildCpu());
                fflush(stdout);
                break;
            }
        }
        if (ChildEnded())
            return Give("the program ended before it drew anything");
        if (seen > deadline)
            return Give("the window stayed blank");
        Pause(250);
    }
    EndChild();
    XCloseDisplay(display);
    gDisplay = NULL;
    return 0;
}
