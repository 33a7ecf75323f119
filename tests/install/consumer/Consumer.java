import org.zedoru.HUX;
import org.zedoru.HUXEvent;

/* Uses the installed HUX.jar and the library beside it: start-up, a hint,
   the event queue. Prints "HUX.jar: ok" when everything agrees. */
public class Consumer {
    public static void main(String[] args) {
        if (HUX.HUX_Init(0x4000) != 0) {
            System.out.println("HUX_Init: " + HUX.HUX_GetError());
            System.exit(1);
        }
        HUX.HUX_SetHint("HUX_POLL_SENTINEL", "0");
        HUXEvent event = new HUXEvent();
        while (HUX.HUX_PollEvent(event)) {
        }
        HUX.HUX_Quit();
        System.out.println("HUX.jar: ok");
    }
}
