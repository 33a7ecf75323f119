package org.zedoru;

/** What HUX.HUX_PollEvent copies of an event. */
public class HUXEvent {
    /** The event type code. */
    public int type;
    /** Milliseconds of the tick clock when the event was queued. */
    public int timestamp;
}
