<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="el_GR" sourcelanguage="en_US">
<context>
    <name>AlreadyValid</name>
    <message>
        <source>ALREADY VALIDATED</source>
        <translation>ΕΧΕΙ ΗΔΗ ΕΠΙΚΥΡΩΘΕΙ</translation>
    </message>
    <message>
        <source>Remaining</source>
        <translation>Απομένουν</translation>
    </message>
    <message>
        <source>Trips</source>
        <translation>Διαδρομές</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Υπόλοιπο</translation>
    </message>
    <message>
        <source>Deducted</source>
        <translation>Χρέωση</translation>
    </message>
    <message>
        <source>Expires</source>
        <translation>Λήξη</translation>
    </message>
    <message>
        <source>day</source>
        <translation>ημέρα</translation>
    </message>
    <message>
        <source>days</source>
        <translation>ημέρες</translation>
    </message>
    <message>
        <source>hour</source>
        <translation>ώρα</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>ώρες</translation>
    </message>
    <message>
        <source>min</source>
        <translation>λεπτό</translation>
    </message>
    <message>
        <source>mins</source>
        <translation>λεπτά</translation>
    </message>
</context>
<context>
    <name>Audio</name>
    <message>
        <source>Audio Enabled</source>
        <translation>Ήχος ενεργός</translation>
    </message>
    <message>
        <source>Audio Volume</source>
        <translation>Ένταση ήχου</translation>
    </message>
</context>
<context>
    <name>CustomPopup</name>
    <message>
        <source>Yes</source>
        <translation>Ναι</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Όχι</translation>
    </message>
</context>
<context>
    <name>Diagnostics</name>
    <message>
        <source>RTC</source>
        <translation>RTC</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>USB Hub</source>
        <translation>USB Hub</translation>
    </message>
    <message>
        <source>USB Host</source>
        <translation>USB Host</translation>
    </message>
    <message>
        <source>FTDI</source>
        <translation>FTDI</translation>
    </message>
    <message>
        <source>mPCIe #1</source>
        <translation>mPCIe #1</translation>
    </message>
    <message>
        <source>Touch</source>
        <translation>Αφή</translation>
    </message>
    <message>
        <source>SD Card</source>
        <translation>Κάρτα SD</translation>
    </message>
    <message>
        <source>Ignition</source>
        <translation>Ανάφλεξη</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Θερμοκρασία</translation>
    </message>
    <message>
        <source>System Voltage</source>
        <translation>Τάση συστήματος</translation>
    </message>
    <message>
        <source>RFID (USB)</source>
        <translation>RFID (USB)</translation>
    </message>
    <message>
        <source>RFID (Service)</source>
        <translation>RFID (υπηρεσία)</translation>
    </message>
    <message>
        <source>Barcode (USB)</source>
        <translation>Σαρωτής (USB)</translation>
    </message>
    <message>
        <source>Barcode (Service)</source>
        <translation>Σαρωτής (υπηρεσία)</translation>
    </message>
    <message>
        <source>SAM</source>
        <translation>SAM</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>Πλακέτα</translation>
    </message>
    <message>
        <source>Pole ID</source>
        <translation>ID στύλου</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>Σειριακή θύρα</translation>
    </message>
    <message>
        <source>Buzzer</source>
        <translation>Βομβητής</translation>
    </message>
    <message>
        <source>LEDs</source>
        <translation>LED</translation>
    </message>
    <message>
        <source>RFID</source>
        <translation>RFID</translation>
    </message>
    <message>
        <source>Barcode</source>
        <translation>Σαρωτής</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>Ηχείο</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>Αισθητήρας</translation>
    </message>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Σειριακή</translation>
    </message>
    <message>
        <source>FINISH</source>
        <translation>ΤΕΛΟΣ</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ΕΝΤΑΞΕΙ</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>ΣΦΑΛΜΑ</translation>
    </message>
    <message>
        <source>MISSING</source>
        <translation>ΛΕΙΠΕΙ</translation>
    </message>
    <message>
        <source>ERROR (Could not open)</source>
        <translation>ΣΦΑΛΜΑ (αδύνατο άνοιγμα)</translation>
    </message>
    <message>
        <source>ERROR (Could not write)</source>
        <translation>ΣΦΑΛΜΑ (αδύνατη εγγραφή)</translation>
    </message>
    <message>
        <source>ERROR (Write timeout)</source>
        <translation>ΣΦΑΛΜΑ (λήξη χρόνου εγγραφής)</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Εντάξει</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Άκυρο</translation>
    </message>
</context>
<context>
    <name>Display</name>
    <message>
        <source>Brightness Mode</source>
        <translation>Λειτουργία φωτεινότητας</translation>
    </message>
    <message>
        <source>Display Brightness</source>
        <translation>Φωτεινότητα οθόνης</translation>
    </message>
    <message>
        <source>Ambient Light Sensor</source>
        <translation>Αισθητήρας φωτός</translation>
    </message>
    <message>
        <source>Show Cursor</source>
        <translation>Εμφάνιση δείκτη</translation>
    </message>
    <message>
        <source>High Visibility</source>
        <translation>Υψηλή ορατότητα</translation>
    </message>
    <message>
        <source>Dark Theme</source>
        <translation>Σκούρο θέμα</translation>
    </message>
    <message>
        <source>Display OFF (min)</source>
        <translation>Σβήσιμο οθόνης (λεπτά)</translation>
    </message>
    <message>
        <source>The interval, in minutes, after which 
the display will turn off , if in Out-
of-Order or Out-of-Service state.</source>
        <translation>Το διάστημα, σε λεπτά, μετά το οποίο
η οθόνη σβήνει, όταν η συσκευή είναι
εκτός λειτουργίας ή εκτός υπηρεσίας.</translation>
    </message>
</context>
<context>
    <name>EthernetConfig</name>
    <message>
        <source>IPv4 address cannot be empty in &apos;manual&apos; mode</source>
        <translation>Η διεύθυνση IPv4 δεν μπορεί να είναι κενή σε λειτουργία &apos;manual&apos;</translation>
    </message>
    <message>
        <source>IPv4 netmask cannot be empty in &apos;manual&apos; mode</source>
        <translation>Η μάσκα IPv4 δεν μπορεί να είναι κενή σε λειτουργία &apos;manual&apos;</translation>
    </message>
    <message>
        <source>IPv4 address is not a valid IP address</source>
        <translation>Η διεύθυνση IPv4 δεν είναι έγκυρη διεύθυνση IP</translation>
    </message>
    <message>
        <source>IPv4 netmask is not a valid IP address</source>
        <translation>Η μάσκα IPv4 δεν είναι έγκυρη διεύθυνση IP</translation>
    </message>
    <message>
        <source>IPv4 gateway is not a valid IP address</source>
        <translation>Η πύλη IPv4 δεν είναι έγκυρη διεύθυνση IP</translation>
    </message>
    <message>
        <source>IPv4 DNS #0 is not a valid IP address</source>
        <translation>Ο DNS #0 IPv4 δεν είναι έγκυρη διεύθυνση IP</translation>
    </message>
    <message>
        <source>IPv4 DNS #1 is not a valid IP address</source>
        <translation>Ο DNS #1 IPv4 δεν είναι έγκυρη διεύθυνση IP</translation>
    </message>
    <message>
        <source>Ethernet Configuration</source>
        <translation>Ρυθμίσεις Ethernet</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Λειτουργία</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Πίσω</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Αποθήκευση</translation>
    </message>
</context>
<context>
    <name>Event</name>
    <message>
        <source>Application started</source>
        <translation>Εκκίνηση εφαρμογής</translation>
    </message>
    <message>
        <source>Ignition on</source>
        <translation>Ανάφλεξη ενεργοποιήθηκε</translation>
    </message>
    <message>
        <source>Ignition off</source>
        <translation>Ανάφλεξη απενεργοποιήθηκε</translation>
    </message>
    <message>
        <source>Maintenance login</source>
        <translation>Σύνδεση συντήρησης</translation>
    </message>
    <message>
        <source>Maintenance logout</source>
        <translation>Αποσύνδεση συντήρησης</translation>
    </message>
    <message>
        <source>Maintenance lock-out</source>
        <translation>Κλείδωμα συντήρησης</translation>
    </message>
    <message>
        <source>Remote configuration rolled back</source>
        <translation>Επαναφορά απομακρυσμένων ρυθμίσεων</translation>
    </message>
</context>
<context>
    <name>EventLog</name>
    <message>
        <source>All history</source>
        <translation>Όλο το ιστορικό</translation>
    </message>
    <message>
        <source>Last hour</source>
        <translation>Τελευταία ώρα</translation>
    </message>
    <message>
        <source>Last 2 hours</source>
        <translation>Τελευταίες 2 ώρες</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Σήμερα</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>Χθες</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Τελευταία εβδομάδα</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Τελευταίος μήνας</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Αναζήτηση</translation>
    </message>
    <message>
        <source>CLEAR</source>
        <translation>ΚΑΘΑΡΙΣΜΟΣ</translation>
    </message>
</context>
<context>
    <name>GUIManager</name>
    <message>
        <source>Initializing</source>
        <translation>Αρχικοποίηση</translation>
    </message>
    <message>
        <source>Please Wait</source>
        <translation>Παρακαλώ περιμένετε</translation>
    </message>
    <message>
        <source>Rebooting</source>
        <translation>Επανεκκίνηση</translation>
    </message>
    <message>
        <source>Shutting down</source>
        <translation>Τερματισμός λειτουργίας</translation>
    </message>
    <message>
        <source>Exiting</source>
        <translation>Έξοδος</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Σύνδεση</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Συνδέθηκε</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Χωρίς σύνδεση</translation>
    </message>
</context>
<context>
    <name>InitPage</name>
    <message>
        <source>Please confirm the serial number</source>
        <translation>Επιβεβαιώστε τον σειριακό αριθμό</translation>
    </message>
    <message>
        <source>Enter Serial Number</source>
        <translation>Εισαγωγή σειριακού αριθμού</translation>
    </message>
    <message>
        <source>Must start with &apos;C&apos; or &apos;K&apos; followed by 8 digits</source>
        <translation>Πρέπει να αρχίζει με &apos;C&apos; ή &apos;K&apos; και να ακολουθούν 8 ψηφία</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>ΑΠΟΘΗΚΕΥΣΗ</translation>
    </message>
</context>
<context>
    <name>Invalid</name>
    <message>
        <source>INVALID</source>
        <translation>ΑΚΥΡΟ</translation>
    </message>
</context>
<context>
    <name>Login</name>
    <message>
        <source>Pin</source>
        <translation>PIN</translation>
    </message>
    <message>
        <source>LOGIN</source>
        <translation>ΣΥΝΔΕΣΗ</translation>
    </message>
    <message>
        <source>CLR</source>
        <translation>ΚΑΘ</translation>
    </message>
    <message>
        <source>Wrong PIN</source>
        <translation>Λανθασμένο PIN</translation>
    </message>
    <message>
        <source>Too many wrong PINs.
Try again in %1 s</source>
        <translation>Πολλά λανθασμένα PIN.
Δοκιμάστε ξανά σε %1 δευτ.</translation>
    </message>
    <message>
        <source>Too many wrong PINs.
Try again in %1 min</source>
        <translation>Πολλά λανθασμένα PIN.
Δοκιμάστε ξανά σε %1 λεπτά</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Settings</source>
        <translation>Ρυθμίσεις</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Αποσύνδεση</translation>
    </message>
    <message>
        <source>Validator</source>
        <translation>Επικυρωτής</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Διαγνωστικά</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>Περιοχή</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Ήχος</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Οθόνη</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Δίκτυο</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Ενημέρωση</translation>
    </message>
    <message>
        <source>Event Log</source>
        <translation>Αρχείο συμβάντων</translation>
    </message>
    <message>
        <source>Validator information and settings</source>
        <translation>Πληροφορίες και ρυθμίσεις επικυρωτή</translation>
    </message>
    <message>
        <source>System health and diagnostic</source>
        <translation>Κατάσταση συστήματος και διαγνωστικός έλεγχος</translation>
    </message>
    <message>
        <source>Date, time and language settings</source>
        <translation>Ρυθμίσεις ημερομηνίας, ώρας και γλώσσας</translation>
    </message>
    <message>
        <source>Adjust audio volume</source>
        <translation>Ρύθμιση έντασης ήχου</translation>
    </message>
    <message>
        <source>Adjust display brightness and mode</source>
        <translation>Ρύθμιση φωτεινότητας και λειτουργίας οθόνης</translation>
    </message>
    <message>
        <source>Configure Ethernet, WiFi and Modem</source>
        <translation>Ρύθμιση Ethernet, WiFi και μόντεμ</translation>
    </message>
    <message>
        <source>Check for software and system updates</source>
        <translation>Έλεγχος για ενημερώσεις λογισμικού και συστήματος</translation>
    </message>
    <message>
        <source>Examine system events and alarms</source>
        <translation>Εξέταση συμβάντων και ειδοποιήσεων</translation>
    </message>
    <message>
        <source>Scan Config QR</source>
        <translation>Σάρωση QR ρυθμίσεων</translation>
    </message>
    <message>
        <source>Scan Configuration QR code</source>
        <translation>Σαρώστε τον κωδικό QR ρυθμίσεων</translation>
    </message>
    <message>
        <source>Restart Application</source>
        <translation>Επανεκκίνηση εφαρμογής</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>Επανεκκίνηση συσκευής</translation>
    </message>
    <message>
        <source>Shutdown</source>
        <translation>Τερματισμός</translation>
    </message>
    <message>
        <source>Are you sure?</source>
        <translation>Είστε βέβαιοι;</translation>
    </message>
    <message>
        <source>Default PIN in use: ask the depot to set one</source>
        <translation>Εργοστασιακό PIN: ζητήστε νέο από το αμαξοστάσιο</translation>
    </message>
</context>
<context>
    <name>Network</name>
    <message>
        <source>Connection State</source>
        <translation>Κατάσταση σύνδεσης</translation>
    </message>
    <message>
        <source>Connectivity</source>
        <translation>Συνδεσιμότητα</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>Όνομα υπολογιστή</translation>
    </message>
    <message>
        <source>Connection Type</source>
        <translation>Τύπος σύνδεσης</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>Διεπαφή</translation>
    </message>
    <message>
        <source>IPv4 Address</source>
        <translation>Διεύθυνση IPv4</translation>
    </message>
    <message>
        <source>IPv4 Netmask</source>
        <translation>Μάσκα IPv4</translation>
    </message>
    <message>
        <source>IPv4 Gateway</source>
        <translation>Πύλη IPv4</translation>
    </message>
    <message>
        <source>IPv4 DNS</source>
        <translation>DNS IPv4</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Κατάσταση</translation>
    </message>
    <message>
        <source>IPv4 DNS#0</source>
        <translation>DNS#0 IPv4</translation>
    </message>
    <message>
        <source>IPv4 DNS#1</source>
        <translation>DNS#1 IPv4</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>State Change Reason</source>
        <translation>Αιτία αλλαγής κατάστασης</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Γενικά</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>Primary Connection</source>
        <translation>Κύρια σύνδεση</translation>
    </message>
    <message>
        <source>Configure</source>
        <translation>Ρύθμιση</translation>
    </message>
</context>
<context>
    <name>OutOfOrder</name>
    <message>
        <source>OUT OF ORDER</source>
        <translation>ΕΚΤΟΣ ΛΕΙΤΟΥΡΓΙΑΣ</translation>
    </message>
</context>
<context>
    <name>OutOfService</name>
    <message>
        <source>OUT OF SERVICE</source>
        <translation>ΕΚΤΟΣ ΥΠΗΡΕΣΙΑΣ</translation>
    </message>
</context>
<context>
    <name>Region</name>
    <message>
        <source>Locale</source>
        <translation>Τοπικές ρυθμίσεις</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Γλώσσα</translation>
    </message>
    <message>
        <source>Currency Format</source>
        <translation>Μορφή νομίσματος</translation>
    </message>
    <message>
        <source>Time Format</source>
        <translation>Μορφή ώρας</translation>
    </message>
    <message>
        <source>Timezone</source>
        <translation>Ζώνη ώρας</translation>
    </message>
    <message>
        <source>NTP server</source>
        <translation>Διακομιστής NTP</translation>
    </message>
    <message>
        <source>NTP Active</source>
        <translation>NTP ενεργό</translation>
    </message>
    <message>
        <source>NTP Synced</source>
        <translation>NTP συγχρονισμένο</translation>
    </message>
    <message>
        <source>NTP SYNC</source>
        <translation>ΣΥΓΧΡΟΝΙΣΜΟΣ NTP</translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation>Μη διαθέσιμο</translation>
    </message>
</context>
<context>
    <name>Retry</name>
    <message>
        <source>PLEASE TRY AGAIN</source>
        <translation>ΠΑΡΑΚΑΛΩ ΔΟΚΙΜΑΣΤΕ ΞΑΝΑ</translation>
    </message>
</context>
<context>
    <name>ScanBarcode</name>
    <message>
        <source>SCAN YOUR
TICKET</source>
        <translation>ΣΑΡΩΣΤΕ ΤΟ
ΕΙΣΙΤΗΡΙΟ</translation>
    </message>
    <message>
        <source>SCAN
CARD</source>
        <translation>ΣΑΡΩΣΗ
ΚΑΡΤΑΣ</translation>
    </message>
</context>
<context>
    <name>ScanCard</name>
    <message>
        <source>SCAN
YOUR CARD</source>
        <translation>ΣΑΡΩΣΤΕ
ΤΗΝ ΚΑΡΤΑ</translation>
    </message>
    <message>
        <source>SCAN
TICKET</source>
        <translation>ΣΑΡΩΣΗ
ΕΙΣΙΤΗΡΙΟΥ</translation>
    </message>
</context>
<context>
    <name>ScanScreens</name>
    <message>
        <source>SCAN
YOUR CARD</source>
        <translation>ΣΑΡΩΣΤΕ
ΤΗΝ ΚΑΡΤΑ</translation>
    </message>
    <message>
        <source>SCAN
YOUR TICKET</source>
        <translation>ΣΑΡΩΣΤΕ ΤΟ
ΕΙΣΙΤΗΡΙΟ</translation>
    </message>
</context>
<context>
    <name>Transaction</name>
    <message>
        <source>The ticket is invalid</source>
        <translation>Το εισιτήριο δεν είναι έγκυρο</translation>
    </message>
    <message>
        <source>The ticket has expired</source>
        <translation>Το εισιτήριο έχει λήξει</translation>
    </message>
    <message>
        <source>The ticket is not allowed in this route</source>
        <translation>Το εισιτήριο δεν ισχύει σε αυτή τη διαδρομή</translation>
    </message>
    <message>
        <source>The ticket has already been validated</source>
        <translation>Το εισιτήριο έχει ήδη επικυρωθεί</translation>
    </message>
    <message>
        <source>The ticket is not yet active</source>
        <translation>Το εισιτήριο δεν έχει ενεργοποιηθεί ακόμη</translation>
    </message>
    <message>
        <source>Please try again</source>
        <translation>Παρακαλώ δοκιμάστε ξανά</translation>
    </message>
    <message>
        <source>The ticket does not belong to this operator</source>
        <translation>Το εισιτήριο δεν ανήκει σε αυτόν τον φορέα</translation>
    </message>
    <message>
        <source>The ticket has an invalid passenger profile</source>
        <translation>Το εισιτήριο έχει μη έγκυρο προφίλ επιβάτη</translation>
    </message>
    <message>
        <source>The ticket is not allowed in this axis</source>
        <translation>Το εισιτήριο δεν ισχύει σε αυτόν τον άξονα</translation>
    </message>
    <message>
        <source>The ticket is not allowed in this zone</source>
        <translation>Το εισιτήριο δεν ισχύει σε αυτή τη ζώνη</translation>
    </message>
    <message>
        <source>The ticket has invalid timestamp</source>
        <translation>Το εισιτήριο έχει μη έγκυρη χρονοσήμανση</translation>
    </message>
    <message>
        <source>The card is invalid</source>
        <translation>Η κάρτα δεν είναι έγκυρη</translation>
    </message>
    <message>
        <source>The card has expired</source>
        <translation>Η κάρτα έχει λήξει</translation>
    </message>
    <message>
        <source>The card is not allowed in this route</source>
        <translation>Η κάρτα δεν ισχύει σε αυτή τη διαδρομή</translation>
    </message>
    <message>
        <source>The card has already been validated</source>
        <translation>Η κάρτα έχει ήδη επικυρωθεί</translation>
    </message>
    <message>
        <source>The card does not have enough trips</source>
        <translation>Η κάρτα δεν έχει αρκετές διαδρομές</translation>
    </message>
    <message>
        <source>The card does not have sufficient balance</source>
        <translation>Η κάρτα δεν έχει επαρκές υπόλοιπο</translation>
    </message>
    <message>
        <source>This card can no longer be used</source>
        <translation>Αυτή η κάρτα δεν μπορεί πλέον να χρησιμοποιηθεί</translation>
    </message>
    <message>
        <source>The card is not active</source>
        <translation>Η κάρτα δεν είναι ενεργή</translation>
    </message>
    <message>
        <source>The card does not belong to this operator</source>
        <translation>Η κάρτα δεν ανήκει σε αυτόν τον φορέα</translation>
    </message>
    <message>
        <source>Insufficient balance</source>
        <translation>Ανεπαρκές υπόλοιπο</translation>
    </message>
    <message>
        <source>Temporarily not available</source>
        <translation>Προσωρινά μη διαθέσιμο</translation>
    </message>
    <message>
        <source>The card is blocked</source>
        <translation>Η κάρτα είναι δεσμευμένη</translation>
    </message>
    <message>
        <source>The product is blocked</source>
        <translation>Το προϊόν είναι δεσμευμένο</translation>
    </message>
    <message>
        <source>The product is not yet active</source>
        <translation>Το προϊόν δεν έχει ενεργοποιηθεί ακόμη</translation>
    </message>
    <message>
        <source>Internal Error</source>
        <translation>Εσωτερικό σφάλμα</translation>
    </message>
    <message>
        <source>Unknown Error</source>
        <translation>Άγνωστο σφάλμα</translation>
    </message>
</context>
<context>
    <name>Update</name>
    <message>
        <source>None</source>
        <translation>Καμία</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Κατάσταση</translation>
    </message>
    <message>
        <source>Current Version</source>
        <translation>Τρέχουσα έκδοση</translation>
    </message>
    <message>
        <source>Pending Version</source>
        <translation>Εκκρεμής έκδοση</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Πρόοδος</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Έλεγχος</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Εγκατάσταση</translation>
    </message>
</context>
<context>
    <name>Valid</name>
    <message>
        <source>VALID</source>
        <translation>ΕΓΚΥΡΟ</translation>
    </message>
    <message>
        <source>Remaining</source>
        <translation>Απομένουν</translation>
    </message>
    <message>
        <source>Trips</source>
        <translation>Διαδρομές</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Υπόλοιπο</translation>
    </message>
    <message>
        <source>Deducted</source>
        <translation>Χρέωση</translation>
    </message>
    <message>
        <source>Expires</source>
        <translation>Λήξη</translation>
    </message>
    <message>
        <source>day</source>
        <translation>ημέρα</translation>
    </message>
    <message>
        <source>days</source>
        <translation>ημέρες</translation>
    </message>
    <message>
        <source>hour</source>
        <translation>ώρα</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>ώρες</translation>
    </message>
    <message>
        <source>min</source>
        <translation>λεπτό</translation>
    </message>
    <message>
        <source>mins</source>
        <translation>λεπτά</translation>
    </message>
</context>
<context>
    <name>Validator</name>
    <message>
        <source>Validator</source>
        <translation>Επικυρωτής</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Σειριακός αριθμός</translation>
    </message>
    <message>
        <source>Pole ID</source>
        <translation>ID στύλου</translation>
    </message>
    <message>
        <source>Vehicle</source>
        <translation>Όχημα</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Έκδοση</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Κατάσταση</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Αιτία</translation>
    </message>
    <message>
        <source>RFID</source>
        <translation>RFID</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Υλικολογισμικό</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Μοντέλο</translation>
    </message>
    <message>
        <source>UID</source>
        <translation>UID</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Κατάσταση</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Σφάλμα</translation>
    </message>
    <message>
        <source>Barcode</source>
        <translation>Σαρωτής</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Ενεργό</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Ενεργοποιημένο</translation>
    </message>
    <message>
        <source>SAM</source>
        <translation>SAM</translation>
    </message>
    <message>
        <source>Slot</source>
        <translation>Υποδοχή</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Όνομα</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Λειτουργία</translation>
    </message>
    <message>
        <source>Unlocked</source>
        <translation>Ξεκλείδωτο</translation>
    </message>
    <message>
        <source>Production</source>
        <translation>Παραγωγή</translation>
    </message>
    <message>
        <source>Configure</source>
        <translation>Ρύθμιση</translation>
    </message>
    <message>
        <source>true</source>
        <translation>Ναι</translation>
    </message>
    <message>
        <source>false</source>
        <translation>Όχι</translation>
    </message>
</context>
<context>
    <name>ValidatorConfig</name>
    <message>
        <source>OBC URL</source>
        <translation>URL OBC</translation>
    </message>
    <message>
        <source>Passback Time (sec)</source>
        <translation>Φραγή επανάχρησης (δευτ.)</translation>
    </message>
    <message>
        <source>Shutdown Delay (sec)</source>
        <translation>Καθυστέρηση τερματισμού (δευτ.)</translation>
    </message>
    <message>
        <source>The delay, in seconds, after which the system
will start the shutdown sequence, providing that
the ignition has been turned off (max=900 sec).</source>
        <translation>Η καθυστέρηση, σε δευτερόλεπτα, μετά την οποία
το σύστημα ξεκινά τον τερματισμό, εφόσον
η ανάφλεξη έχει σβήσει (μέγ. 900 δευτ.).</translation>
    </message>
    <message>
        <source>QR Passback Enabled</source>
        <translation>Φραγή επανάχρησης QR</translation>
    </message>
    <message>
        <source>Show Error Description</source>
        <translation>Περιγραφή σφάλματος</translation>
    </message>
    <message>
        <source>If enabled, a full error description will
be displayed in the &apos;Out-of-Order&apos; screen
instead of just an error code.</source>
        <translation>Αν ενεργοποιηθεί, στην οθόνη «Εκτός λειτουργίας»
θα εμφανίζεται πλήρης περιγραφή του σφάλματος
αντί μόνο του κωδικού.</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Πίσω</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Αποθήκευση</translation>
    </message>
</context>
<context>
    <name>manager::Board</name>
    <message>
        <source>Display</source>
        <translation>Οθόνη</translation>
    </message>
    <message>
        <source>FTDI</source>
        <translation>FTDI</translation>
    </message>
    <message>
        <source>mPCIe #1</source>
        <translation>mPCIe #1</translation>
    </message>
    <message>
        <source>mPCIe #2</source>
        <translation>mPCIe #2</translation>
    </message>
    <message>
        <source>QR Reader</source>
        <translation>Αναγνώστης QR</translation>
    </message>
    <message>
        <source>RFID Reader</source>
        <translation>Αναγνώστης RFID</translation>
    </message>
    <message>
        <source>Touch</source>
        <translation>Οθόνη αφής</translation>
    </message>
    <message>
        <source>USB Host</source>
        <translation>USB Host</translation>
    </message>
    <message>
        <source>USB Hub</source>
        <translation>USB Hub</translation>
    </message>
</context>
<context>
    <name>manager::Update</name>
    <message>
        <source>Disconnected</source>
        <translation>Αποσυνδεδεμένο</translation>
    </message>
    <message>
        <source>Checking for updates</source>
        <translation>Έλεγχος για ενημερώσεις</translation>
    </message>
    <message>
        <source>Ready to install</source>
        <translation>Έτοιμο για εγκατάσταση</translation>
    </message>
    <message>
        <source>No pending updates</source>
        <translation>Καμία εκκρεμής ενημέρωση</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Λήψη</translation>
    </message>
    <message>
        <source>Installing</source>
        <translation>Εγκατάσταση</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Αδρανές</translation>
    </message>
</context>
</TS>
