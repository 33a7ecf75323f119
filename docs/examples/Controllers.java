import org.zedoru.HUX;
import org.zedoru.HUXEvent;

/* The Java class: start-up, a mapping, the joysticks and game controllers
   present, and the events waiting. Run with HUX.jar on the class path and
   the folder of libHUX.so in java.library.path. */
public class Controllers {
    static final int HUX_INIT_GAMECONTROLLER = 0x2000;

    public static void main(String[] args) {
        if (HUX.HUX_Init(HUX_INIT_GAMECONTROLLER) != 0) {
            System.out.println("HUX_Init failed: " + HUX.HUX_GetError());
            System.exit(1);
        }
        // 1 when stored as new, 0 when it replaced one, -1 on error.
        int added = HUX.HUX_GameControllerAddMapping(
            "03000000aaaa0000bbbb000000000000,Java pad,a:b0,b:b1,leftx:a0,lefty:a1,");
        for (int i = 0; i < HUX.HUX_NumJoysticks(); i++) {
            String kind = HUX.HUX_IsGameController(i) ? "game controller" : "joystick";
            System.out.println(i + ": " + HUX.HUX_JoystickNameForIndex(i) + " (" + kind + ")");
        }
        HUXEvent event = new HUXEvent();
        int events = 0;
        while (HUX.HUX_PollEvent(event)) {
            events++;
        }
        String axis = HUX.HUX_GameControllerGetStringForAxis(1);
        HUX.HUX_Quit();
        System.out.println("mapping " + added + ", " + events + " event(s), axis 1 is " + axis);
        System.exit(added == 1 && "lefty".equals(axis) ? 0 : 1);
    }
}
